#!/usr/bin/env bash
# orlune live for one user on two X displays at once, with the same folders: in each
# display's Snippets window a new snippet is added at the same instant (Return pressed on
# both at once), round after round. None is lost: every snippet is in the library file,
# and each program, following the file, expands the other's. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_shared_library_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
rounds=${ORLUNE_SHARED_ROUNDS:-5}
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop Xvfb openbox python3
private_work shared pid_a pid_b wm_b server_b
private_x11_session "$work"
display_a=$DISPLAY
library=$XDG_CONFIG_HOME/orlune/snippets.json

start_second_display
start_orlune_on "$display_a" "$work/err-a" pid_a || { echo "FAIL: orlune did not start on $display_a"; cat "$work/err-a"; exit 1; }
start_orlune_on "$display_b" "$work/err-b" pid_b || { echo "FAIL: orlune did not start on $display_b"; cat "$work/err-b"; exit 1; }
report() {
  show "standard error of orlune on $display_a" "$work/err-a"
  show "standard error of orlune on $display_b" "$work/err-b"
  show "the library" "$library"
  exit 1
}

# The Snippets window of the program on display $1 (process $2), opened from the
# launcher by its chord; its id goes to the variable named $3.
snippets_window() { DISPLAY=$1 xdotool search --all --onlyvisible --pid "$2" --name '^Snippets$' 2>/dev/null | head -n 1; }
snippets_open_on() { [ -n "$(snippets_window "$1" "$2")" ]; }
launcher_hidden_on() { ! launcher_shown_on "$1" "$2"; }
open_snippets() {
  local id try
  # The program may take its chord a moment after it says it runs.
  for ((try = 0; try < 3; try++)); do
    DISPLAY=$1 xdotool key alt+space
    within 10 launcher_shown_on "$1" "$2" && break
  done
  DISPLAY=$1 xdotool key ctrl+shift+s
  within 10 snippets_open_on "$1" "$2" || return 1
  within 5 launcher_hidden_on "$1" "$2" || DISPLAY=$1 xdotool key Escape
  id=$(snippets_window "$1" "$2")
  DISPLAY=$1 xdotool windowactivate --sync "$id" 2>/dev/null
  printf -v "$3" '%s' "$id"
}
open_snippets "$display_a" "$pid_a" window_a || { echo "FAIL: the Snippets window did not open on $display_a"; report; }
open_snippets "$display_b" "$pid_b" window_b || { echo "FAIL: the Snippets window did not open on $display_b"; report; }

# Fills the form of display $1's window $2 with a new snippet, as a person does: "+" for
# a new one, then its title, shortcut and text ($3 is its name), and a click back in the
# title field, where Return saves. The Return is left for both displays at once.
fill_new_snippet() {
  DISPLAY=$1 xdotool mousemove --window "$2" 224 24 click 1
  DISPLAY=$1 xdotool mousemove --window "$2" 485 57 click 1
  DISPLAY=$1 xdotool type --delay 5 "Note $3"
  DISPLAY=$1 xdotool key Tab
  DISPLAY=$1 xdotool type --delay 5 "$3"
  DISPLAY=$1 xdotool key Tab
  DISPLAY=$1 xdotool type --delay 5 "from $3"
  DISPLAY=$1 xdotool mousemove --window "$2" 485 57 click 1
}
# The titles in the library file, one a line, sorted.
titles() {
  python3 -c '
import json, sys
for s in sorted(x["title"] for x in json.load(open(sys.argv[1]))): print(s)' "$library" 2>/dev/null
}
# The titles the rounds up to $1 added.
added_up_to() {
  local r
  for ((r = 1; r <= $1; r++)); do printf 'Note a%d\nNote b%d\n' "$r" "$r"; done | sort
}
holds_rounds() { [ "$(titles)" = "$(added_up_to "$1")" ]; }
for ((round = 1; round <= rounds; round++)); do
  fill_new_snippet "$display_a" "$window_a" "a$round"
  fill_new_snippet "$display_b" "$window_b" "b$round"
  DISPLAY=$display_a xdotool key Return &
  return_a=$!
  DISPLAY=$display_b xdotool key Return &
  return_b=$!
  wait "$return_a" "$return_b"
  within 10 holds_rounds "$round" ||
    { fail "round $round: the library holds $(titles | paste -sd, -) instead of $(added_up_to "$round" | paste -sd, -)"; report; }
done

# Each program follows the file: the other display's snippets expand there.
expands_others() {
  local display=$1 other=$2 typed="" expected="" i
  for ((i = 1; i <= rounds; i++)); do
    typed+=";$other$i "
    expected+="from $other$i "
  done
  DISPLAY=$display start_window "notes_$other" "Notes-$other"
  DISPLAY=$display xdotool windowactivate --sync "$(eval echo "\$notes_$other")" 2>/dev/null
  DISPLAY=$display xdotool type --delay 30 "$typed"
  within 15 text_is "Notes-$other" "$expected" ||
    fail "on $display, typing '$typed' left '$(last_text "Notes-$other")'"
}
expands_others "$display_a" b
expands_others "$display_b" a

for p in pid_a pid_b; do
  kill -TERM "${!p}"
  within 30 gone "${!p}" || fail "orlune ($p) did not quit"
done
holds_rounds "$rounds" || fail "at quit the library holds $(titles | paste -sd, -)"

((failures)) && report
echo "both displays added $rounds snippets each at the same instant: all $((2 * rounds)) kept, and each program expands the other's"
