#!/usr/bin/env bash
# orlune live for one user on two X displays at once: each display runs its own
# program; a password manager's copy never reaches the clipboard history; and when one
# display's server goes away, its program says so in one line, saves a change it made
# just before, and exits, while the other keeps running. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_two_displays_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop Xvfb openbox python3
private_work 2d pid_a pid_b wm_b server_b
private_x11_session "$work"
display_a=$DISPLAY
# The second session shares the user's runtime folder but keeps its own settings here,
# so each program's saves can be told apart.
config_b=$work/config-b data_b=$work/data-b
mkdir -m 0700 "$config_b" "$data_b"

start_second_display
start_orlune_on "$display_a" "$work/err-a" pid_a || { echo "FAIL: orlune did not start on $display_a"; cat "$work/err-a"; exit 1; }
XDG_CONFIG_HOME=$config_b XDG_DATA_HOME=$data_b start_orlune_on "$display_b" "$work/err-b" pid_b ||
  fail "a second display's orlune did not run: $(head -n 3 "$work/err-b")"
grep -q 'already running' "$work/err-b" && fail "the second display was taken for the same session"

# A password manager's copy, then an ordinary one: only the second is kept. The secret
# is looked at (its hint read) before the ordinary copy is made.
history=$XDG_DATA_HOME/orlune/clipboard-history.json
DISPLAY=$display_a start_window vault Vault --copy hunter2 --secret
within 10 grep -q '^asked: x-kde-passwordManagerHint' "$work/Vault" ||
  fail "orlune did not look at the password manager's mark"
DISPLAY=$display_a start_window notes Notes --copy "plain words"
within 10 grep -q 'plain words' "$history" 2>/dev/null || fail "the ordinary copy was not kept"
grep -q hunter2 "$history" 2>/dev/null && fail "the secret was written to the clipboard history"

# A change on the second display just before its server goes: a switch to Alpha stores
# the recent applications, which are saved only a moment later.
active_b() { printf '%d' "$(DISPLAY=$display_b xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')"; }
DISPLAY=$display_b start_window alpha Alpha
DISPLAY=$display_b start_window beta Beta
is_active_b() { [ "$(active_b)" = "$1" ]; }
for w in "$alpha" "$beta"; do
  DISPLAY=$display_b xdotool windowactivate --sync "$w"
  within 5 is_active_b "$w" || fail "window $w could not be activated"
done
DISPLAY=$display_b xdotool keydown super key Tab keyup super
for ((i = 0; i < 500; i++)); do
  [ "$(active_b)" = "$alpha" ] && break
  sleep 0.01
done
kill -KILL "$server_b"
wait "$server_b" 2>/dev/null
server_b=
within 10 gone "$pid_b" || fail "orlune kept running after its display went away"
[ "$(grep -c "^orlune: the display $display_b is gone; saving and quitting$" "$work/err-b")" = 1 ] ||
  fail "the end of the display was not said in one line"
grep -q 'X11 connection broke' "$work/err-b" && fail "Qt's own message was shown as well"
first_recent=$(python3 -c '
import json, sys
values = json.load(open(sys.argv[1]))["values"]
print(values["switcherRecentApplications"]["array"][0]["string"])' "$config_b/orlune/defaults.json" 2>&1)
[ "$first_recent" = Alpha ] || fail "the switch made just before the display went was not saved (first recent: $first_recent)"
kill -0 "$pid_a" 2>/dev/null || fail "the first display's orlune ended too"

if ((failures)); then
  for f in err-a err-b; do show "$f" "$work/$f"; done
  exit 1
fi
echo "two displays ran their own orlune, a secret copy was not kept, and a display that went away left its change saved"
