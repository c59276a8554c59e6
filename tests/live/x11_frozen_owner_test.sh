#!/usr/bin/env bash
# orlune live while the clipboard's owner has frozen (it answers no request at all): the
# launcher opens at once, with the keyboard, each time it is asked meanwhile, Super+Tab
# switches, a snippet expands; a password manager's copy made after it is kept neither
# in the history file nor in the launcher (an expansion gives it back, still marked), and
# the ordinary copy after that is kept in both. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_frozen_owner_test.sh ORLUNE TEST-WINDOW
# with ORLUNE_HOSTILE_CLIENT naming the test's X client.
set -uo pipefail
orlune=$1
test_window=$2
hostile=${ORLUNE_HOSTILE_CLIENT:?}
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xclip python3
private_work x11 owner_pid
let_go_at_exit super alt
private_x11_session "$work"
history=$XDG_DATA_HOME/orlune/clipboard-history.json
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$(library_data "$signature")"}}}
JSON

# The texts the history file holds, one a line, newest first.
entries() {
  python3 -c 'import json, sys
for e in json.load(open(sys.argv[1])): print(e["content"])' "$history" 2>/dev/null
}
kept() { entries | grep -qxF -- "$1"; }
# Whether the keyboard's focus is in a window of the program's.
focus_in_orlune() {
  local window
  window=$(xdotool getwindowfocus 2>/dev/null) &&
    [ "$(xdotool getwindowpid "$window" 2>/dev/null)" = "$pid" ]
}
# Opens the launcher's clipboard history, searches it for $1 and pastes what it found
# first into the window in front; Escape leaves a search that found nothing.
paste_from_history() {
  xdotool key alt+space
  within 5 panel_shown || { fail "the launcher did not open to search the history"; return; }
  within 5 focus_in_orlune || fail "the launcher opened without the keyboard"
  xdotool type --delay 20 'clipboard'
  xdotool key Return
  xdotool type --delay 20 "$1"
  xdotool key Return
  within 2 panel_hidden || xdotool key Escape Escape
  within 5 panel_hidden || fail "the launcher stayed open after searching for $1"
}

start_window alpha Alpha
start_window beta Beta
start_orlune
activate "$alpha" || fail "Alpha could not be activated"
activate "$beta" || fail "Beta could not be activated"

# The launcher's panel is made the first time it is asked for; that is done before the
# owner freezes, so that the times below are those of showing it.
xdotool key alt+space
within 10 panel_shown || fail "the launcher did not open before the owner froze"
xdotool key Escape
within 5 panel_hidden || fail "the launcher stayed open before the owner froze"

printf 'earlier words' | xclip -selection clipboard
within 10 kept 'earlier words' || fail "the copy before the frozen owner was not kept"

"$hostile" frozen 'frozen words' >"$work/frozen" &
owner_pid=$!
show_on_failure "the frozen owner" "$work/frozen"
within 10 grep -q '^owning' "$work/frozen" || { echo "FAIL: the frozen owner did not take the clipboard"; exit 1; }
within 10 grep -q '^asked: TARGETS' "$work/frozen" || fail "orlune did not ask the frozen owner for its formats"

# Meanwhile the program answers the person at once, with the keyboard.
for try in 1 2 3; do
  launcher_opens_within 300 "(try $try) while the owner was frozen"
  within 2 focus_in_orlune || fail "the launcher opened without the keyboard (try $try)"
  xdotool key Escape
  within 5 panel_hidden || fail "the launcher stayed open after Escape (try $try)"
done
is_active "$beta" || activate "$beta" || fail "Beta could not be activated before the switch"
xdotool keydown super key Tab keyup super
within 2 is_active "$alpha" || fail "Super+Tab did not switch to Alpha while the owner was frozen"
# A snippet expands; the frozen owner's contents, never read, are not put back.
activate "$alpha" || fail "Alpha could not be activated for typing"
xdotool type --delay 30 ';sig '
within 3 text_is Alpha "Best regards " || fail "typing ;sig left '$(last_text Alpha)' while the owner was frozen"
# Then the clipboard is left empty: neither the snippet nor the unread copy. (The next
# copy comes after that, not to race with it.)
clipboard_empty() {
  local held
  held=$(timeout 2 xclip -selection clipboard -o 2>/dev/null) && [ -z "$held" ]
}
within 5 clipboard_empty || fail "the clipboard holds '$(timeout 2 xclip -selection clipboard -o 2>/dev/null)' after the expansion"

# A password manager's copy, then an ordinary one: only the second is kept. The secret's
# hint is read first; its text is read only for an expansion to give it back, marked.
start_window vault Vault --copy hunter2 --secret
show_on_failure "the password manager" "$work/Vault"
within 10 grep -q '^asked: x-kde-passwordManagerHint' "$work/Vault" ||
  fail "orlune did not look at the password manager's hint"
activate "$alpha" || fail "Alpha could not be activated for typing after the secret"
xdotool key ctrl+a BackSpace
xdotool type --delay 30 ';sig '
within 3 text_is Alpha "Best regards " || fail "typing ;sig after the secret left '$(last_text Alpha)'"
holds_secret() {
  [ "$(timeout 2 xclip -selection clipboard -o 2>/dev/null)" = hunter2 ] &&
    [ "$(timeout 2 xclip -selection clipboard -t x-kde-passwordManagerHint -o 2>/dev/null)" = secret ]
}
within 5 holds_secret || fail "the secret did not come back marked after the expansion"
printf 'plain words' | xclip -selection clipboard
within 10 kept 'plain words' || fail "the ordinary copy after the secret was not kept"
grep -q hunter2 "$history" 2>/dev/null && fail "the secret was written to the clipboard history"

# In the launcher: a search for the secret pastes nothing; one for the ordinary copy
# pastes it into Alpha.
activate "$alpha" || fail "Alpha could not be activated for the launcher's pastes"
xdotool key ctrl+a BackSpace
within 5 text_is Alpha "" || fail "Alpha's field could not be emptied"
paste_from_history hunter2
activate "$alpha" || fail "Alpha could not be activated again"
paste_from_history plain
# A paste of the secret would have landed before this one.
within 5 text_is Alpha "plain words" || fail "the launcher's history did not paste the ordinary copy alone (Alpha holds '$(last_text Alpha)')"
grep -q '^text: .*hunter2' "$work/Alpha" && fail "the launcher's history offered the secret"

((failures)) && finish
echo "while the owner was frozen the launcher opened each time, Super+Tab switched and ;sig expanded; the secret after it was not kept, the ordinary copy was"
