#!/usr/bin/env bash
# orlune live on an X server with a window manager: Super+Tab typed through the test
# extension switches between two applications with the switcher panel on screen while
# Super is held, the scroll wheel moves the switch's selection, a click on a tile
# switches to its application, a snippet's trigger and
# shortcut typed into a window become the snippet's text with the clipboard as it was,
# and a program killed during a switch leaves the keyboard free. Each check reads what
# the X server or the test window reports. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_switch_and_expand_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xclip
private_work x11
let_go_at_exit super
private_x11_session "$work"
# The library holds one snippet, "sig".
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$(library_data "$signature")"},
  "mouseScrollNavigationEnabled": {"bool": true}}}
JSON

start_window alpha Alpha
start_window beta Beta

start_orlune
grep -q 'watch the keyboard' "$work/stderr" && fail "orlune says it cannot watch the keyboard on X11"

# Beta was in front last, Alpha before it.
activate "$alpha" || fail "Alpha could not be activated"
activate "$beta" || fail "Beta could not be activated"
sleep_until_seen() { within 5 grep -q "$1" "$work/stderr"; }

# Super+Tab: the panel shows while Super is held, and Alpha comes in front on release.
xdotool keydown super key Tab
within 5 panel_shown || fail "the switcher panel did not show while Super was held"
is_active "$beta" || fail "the switch committed before Super was released"
xdotool keyup super
within 5 is_active "$alpha" || fail "Super+Tab did not switch to Alpha"
within 5 panel_hidden || fail "the switcher panel stayed on screen"
grep -q '^text:' "$work/Beta" && fail "the switcher's keys reached Beta as typing"

# The wheel moves the selection: Tab selects Beta, one notch up selects Alpha again.
xdotool keydown super key Tab
within 5 panel_shown || fail "the switcher panel did not show for the second switch"
xdotool click 4
xdotool keyup super
within 5 panel_hidden || fail "the switcher panel stayed on screen after the wheel switch"
is_active "$alpha" || fail "the wheel did not move the selection back to Alpha"

# A click on a tile commits the switch to that application. Alpha is in front, then
# Gamma, then Beta: Super+Tab selects Gamma, and a click on the third tile picks Beta.
start_window gamma Gamma
activate "$gamma" || fail "Gamma could not be activated"
activate "$alpha" || fail "Alpha could not be activated before the click"
xdotool keydown super key Tab
within 5 panel_shown || fail "the switcher panel did not show for the click"
panel_id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$panel_id")"
# Tiles 102 pixels wide and 4 apart, in a row centred in the panel, under a 26-pixel margin.
count=$(((WIDTH - 52 + 4) / 106))
left=$((X + (WIDTH - count * 106 + 4) / 2))
xdotool mousemove $((left + 2 * 106 + 51)) $((Y + 26 + 57)) click 1
within 5 is_active "$beta" || fail "a click on the third tile did not switch to Beta (active: $(active), panel ${WIDTH}x${HEIGHT} at $X,$Y)"
xdotool keyup super
within 5 panel_hidden || fail "the switcher panel stayed on screen after the click"

# Expansion in Alpha's field, with the clipboard's own text kept.
# xclip keeps serving the text in the background until another program copies.
printf 'copied before' | xclip -selection clipboard
clipboard() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
within 5 clipboard "copied before" || fail "the clipboard could not be set up"
activate "$alpha" || fail "Alpha could not be activated for typing"
xdotool type --delay 30 ';sig '
within 5 text_is Alpha "Best regards " || { cat "$work/Alpha"; false; } || fail "typing ;sig left $(last_text Alpha | od -c | head -n 2)"
within 5 clipboard "copied before" || fail "the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)' after the expansion"

# Killed during a switch: the server lets go of the grabs, the keyboard is free.
xdotool windowactivate --sync "$alpha"
xdotool keydown super key Tab
within 5 panel_shown || fail "the switcher panel did not show before the kill"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=
xdotool keyup super
activate "$beta" || fail "Beta could not be activated after the kill"
xdotool type --delay 30 'free'
within 5 text_is Beta free || fail "the keyboard did not reach Beta after orlune was killed during a switch"

((failures)) && finish
echo "Super+Tab switched with the panel shown, the wheel moved the selection, ;sig expanded, and a kill freed the keyboard"
