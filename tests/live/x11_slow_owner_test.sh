#!/usr/bin/env bash
# orlune live with clipboard owners that answer late: one a little late is read as it
# is, one seconds late is given up after a single request and its late answers are
# dropped, so the history holds only texts really copied, each as it was copied. Every
# wait is bounded.
# Usage (under with_window_manager.sh): x11_slow_owner_test.sh ORLUNE TEST-WINDOW
# with ORLUNE_HOSTILE_CLIENT naming the test's X client.
set -uo pipefail
orlune=$1
hostile=${ORLUNE_HOSTILE_CLIENT:?}
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xclip python3
private_work x11 owner_pid late_pid
private_x11_session "$work"
history=$XDG_DATA_HOME/orlune/clipboard-history.json

# The texts the history file holds, one a line, newest first.
entries() {
  python3 -c 'import json, sys
for e in json.load(open(sys.argv[1])): print(e["content"])' "$history" 2>/dev/null
}
kept() { entries | grep -qxF -- "$1"; }

start_orlune
printf 'first words' | xclip -selection clipboard
within 10 kept 'first words' || fail "the first copy was not kept"

# An owner that answers each request 300 ms late is read whole.
"$hostile" slow 300 'a little late' >"$work/owner" &
owner_pid=$!
show_on_failure "the owner a little late" "$work/owner"
within 10 kept 'a little late' || fail "the copy of an owner 300 ms late was not kept"

# One that answers seconds late is asked once; its answer comes long after the program
# gave up on it, and is dropped.
"$hostile" slow 5500 'seconds late' >"$work/late" &
late_pid=$!
show_on_failure "the owner seconds late" "$work/late"
within 20 grep -q '^answered: TARGETS' "$work/late" || fail "the late owner never answered"
printf 'last words' | xclip -selection clipboard
within 20 kept 'last words' || fail "the copy after the late owner was not kept"

expected=$'last words\na little late\nfirst words'
[ "$(entries)" = "$expected" ] || fail "the history holds $(entries | od -c | head -n 8) instead of the three copies"
[ "$(grep -c '^asked:' "$work/late")" = 1 ] || fail "the late owner was asked more than its formats: $(grep '^asked:' "$work/late" | tr '\n' ' ')"

((failures)) && finish
echo "an owner 300 ms late was read, one 5.5 s late was asked once and left nothing behind"
