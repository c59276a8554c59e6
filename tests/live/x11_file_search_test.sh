#!/usr/bin/env bash
# orlune live on an X server with a window manager: the launcher's file search answers
# from a file-name index built by the test over a private home, a newer query stops every
# program the older search started (a stand-in content index that runs a program of its
# own), and Return on the found file hands it to the desktop's opener (a stand-in that
# writes down what it was given). Every wait is bounded.
# Usage (under with_window_manager.sh): x11_file_search_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool plocate updatedb
# Ended at exit too: the stand-in content index's shell and its program, once known.
private_work files shell child
private_x11_session "$work"
mkdir -p "$HOME/Documents" "$work/bin"
: >"$HOME/Documents/Quarterly Report.pdf"
updatedb -U "$HOME" -o "$work/files.db" -l 0 -e '' -n '' || { echo "FAIL: updatedb"; exit 1; }
export LOCATE_PATH=$work/files.db

# The desktop's opener and content index, as stand-ins found first on PATH. The content
# index stays busy for "quar", with a program of its own, until it is stopped.
cat >"$work/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
SH
cat >"$work/bin/tracker3" <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$work/content-log"
[ "\$4" = quar ] || exit 0
sleep 60 &
echo \$\$ \$! >"$work/content-\$4"
wait
SH
chmod +x "$work/bin/xdg-open" "$work/bin/tracker3"
export PATH=$work/bin:$PATH
show_on_failure "the content index was asked for" "$work/content-log"

start_orlune
grep -q 'file search' "$work/stderr" && fail "orlune says file search lacks its index"

xdotool key alt+space
within 10 panel_shown || fail "Option-Space did not open the launcher"
# "Search Files for" is the last row: Command-Down (Control+Down in the panel) selects
# it, Return enters file search.
xdotool type --delay 30 quar
xdotool key ctrl+Down Return

busy() { [ -s "$work/content-quar" ]; }
within 10 busy || fail "the search for quar did not reach the content index"
shell= child=
read -r shell child <"$work/content-quar" 2>/dev/null
xdotool type --delay 30 terly
stopped() {
  for p in $shell $child; do
    [ -d "/proc/$p" ] && [ "$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null)" != Z ] && return 1
  done
  return 0
}
within 10 stopped || fail "a program of the search for quar still runs after the query changed"

# The results arrive in their own time; Return on a status row does nothing.
opened() { [ -s "$work/opened" ]; }
for attempt in {1..20}; do
  xdotool key Return
  within 1 opened && break
done
opened || fail "Return opened nothing from the search for quarterly"
[ "$(head -n 1 "$work/opened" 2>/dev/null)" = "file://$HOME/Documents/Quarterly%20Report.pdf" ] ||
  [ "$(head -n 1 "$work/opened" 2>/dev/null)" = "$HOME/Documents/Quarterly Report.pdf" ] ||
  fail "the opener was given '$(cat "$work/opened" 2>/dev/null)'"

((failures)) && finish
echo "file search found the file by part of its name, stopped the older search's programs and opened it"
