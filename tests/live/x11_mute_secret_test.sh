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
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xclip
private_work x11 owner_pid
private_x11_session "$work"
history=$XDG_DATA_HOME/orlune/clipboard-history.json

start_orlune

"$hostile" mute-secret hunter2 >"$work/owner" &
show_on_failure "the owner" "$work/owner"
owner_pid=$!
within 10 grep -q '^owning' "$work/owner" || { echo "FAIL: the mute owner did not take the clipboard"; exit 1; }
within 10 grep -q '^asked: x-kde-passwordManagerHint' "$work/owner" ||
  fail "orlune did not ask for the password manager's hint"

# Meanwhile the program answers the person at once.
launcher_opens_within 1000 "while the owner kept silent"
xdotool key Escape

# Long after the owner should have answered, the next ordinary copy is kept, and the
# unanswered one never was.
sleep 2
printf 'plain words' | xclip -selection clipboard
within 10 grep -q 'plain words' "$history" 2>/dev/null || fail "the ordinary copy was not kept"
grep -q hunter2 "$history" 2>/dev/null && fail "the copy whose hint went unanswered was kept"
grep -q '^asked: UTF8_STRING' "$work/owner" && fail "the unanswered copy's text was read"

((failures)) && finish
echo "a copy whose owner never answered for its hint was not kept, the launcher opened in $took ms meanwhile, and the next copy was kept"
