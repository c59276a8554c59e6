#!/usr/bin/env bash
# orlune live on an X server with a window manager, while the clipboard's owner offers a
# copy with the password managers' hint and never answers when asked for the hint: the
# copy is not kept, the launcher opens within a second meanwhile, and the next ordinary
# copy is kept. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_mute_secret_test.sh ORLUNE TEST-WINDOW
# with ORLUNE_HOSTILE_CLIENT naming the test's X client.
set -uo pipefail
orlune=$1
hostile=${ORLUNE_HOSTILE_CLIENT:?}
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-x11.XXXXXX") || exit 1
pid= owner_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$owner_pid" ] && kill -KILL "$owner_pid" 2>/dev/null && wait "$owner_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
history=$XDG_DATA_HOME/orlune/clipboard-history.json

"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; cat "$work/stderr"; exit 1; }

"$hostile" mute-secret hunter2 >"$work/owner" &
owner_pid=$!
within 10 grep -q '^owning' "$work/owner" || { echo "FAIL: the mute owner did not take the clipboard"; exit 1; }
within 10 grep -q '^asked: x-kde-passwordManagerHint' "$work/owner" ||
  fail "orlune did not ask for the password manager's hint"

# Meanwhile the program answers the person at once.
launcher() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; }
took=$("$hostile" time-keys alt space | sed -n 's/^mapped //p')
xdotool keyup alt
if [ -z "$took" ] || ! within 5 launcher; then
  fail "Option-Space did not open the launcher while the owner kept silent"
else
  echo "the launcher opened after $took ms"
  ((took <= 1000)) || fail "the launcher took $took ms to open while the owner kept silent"
fi
xdotool key Escape

# Long after the owner should have answered, the next ordinary copy is kept, and the
# unanswered one never was.
sleep 2
printf 'plain words' | xclip -selection clipboard
within 10 grep -q 'plain words' "$history" 2>/dev/null || fail "the ordinary copy was not kept"
grep -q hunter2 "$history" 2>/dev/null && fail "the copy whose hint went unanswered was kept"
grep -q '^asked: UTF8_STRING' "$work/owner" && fail "the unanswered copy's text was read"

if ((failures)); then
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  echo "--- the owner:"
  cat "$work/owner"
  exit 1
fi
echo "a copy whose owner never answered for its hint was not kept, the launcher opened in $took ms meanwhile, and the next copy was kept"
