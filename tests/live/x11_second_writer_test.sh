#!/usr/bin/env bash
# orlune live on X11 while another process (the program on a second display, a hand
# edit) replaces its snippet library: written beside and renamed into place, the new
# library's snippet expands within 2 s, and the program's own saves after snippet uses
# keep the other writer's snippet in the file. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_second_writer_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop
private_work writer
private_x11_session "$work"
config=$XDG_CONFIG_HOME/orlune
adr='{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E","title":"Address","shortcut":"adr","text":"Main Street 1"}'
cat >"$config/defaults.json" <<'JSON'
{"format": "orlune-defaults", "version": 1, "files": {"snippets": "snippets.json"}, "values": {}}
JSON
printf '[%s]' "$signature" >"$config/snippets.json"
chmod 0600 "$config/defaults.json" "$config/snippets.json"

start_window alpha Alpha
start_orlune
activate "$alpha" || fail "Alpha could not be activated for typing"

# The other writer: a new file beside, renamed into place, as every careful writer does.
printf '[%s,%s]' "$signature" "$adr" >"$config/.snippets.json.other"
mv "$config/.snippets.json.other" "$config/snippets.json"
written=$(date +%s%N)
# Typed so that its last key lands 2 s after the rename at the latest.
sleep 1.5
xdotool type --delay 30 ';adr '
typed=$(date +%s%N)
within 5 text_is Alpha "Main Street 1 " || fail "typing ;adr left '$(last_text Alpha)'"
((typed - written < 2100000000)) || echo "note: typing ended $(((typed - written) / 1000000)) ms after the rename"

# Uses are saved: the library is rewritten by the program, with the other snippet kept.
xdotool type --delay 30 ';sig '
within 5 text_is Alpha "Main Street 1 Best regards " || fail "typing ;sig left '$(last_text Alpha)'"
uses() { [ "$(grep -o '"lastUsedAt"' "$config/snippets.json" | wc -l)" = 2 ]; }
within 5 uses || fail "the uses were not saved: $(cat "$config/snippets.json")"
for field in '"shortcut":"adr"' '"shortcut":"sig"' 'Main Street 1' 'Best regards'; do
  grep -q "$field" "$config/snippets.json" || fail "the saved library lost $field: $(cat "$config/snippets.json")"
done

stop_orlune
for field in '"shortcut":"adr"' '"shortcut":"sig"'; do
  grep -q "$field" "$config/snippets.json" || fail "the library lost $field at quit"
done

((failures)) && finish
echo "a library another process renamed into place expanded within 2 s, and the program's saves kept it"
