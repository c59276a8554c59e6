#!/usr/bin/env bash
# orlune live on X11 with a settings file spoilt by a hand edit (a trailing comma) beside a
# good snippet library: the settings file alone is moved aside, the library is read where
# it is, left as it was, and its snippet expands; the use's own save keeps the snippet.
# Every wait is bounded.
# Usage (under with_window_manager.sh): x11_broken_settings_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop
private_work broken
private_x11_session "$work"
config=$XDG_CONFIG_HOME/orlune
cat >"$config/defaults.json" <<'JSON'
{"format": "orlune-defaults", "version": 1, "files": {"snippets": "snippets.json"}, "values": {
  "mouseScrollNavigationEnabled": {"bool": true},
}}
JSON
printf '[%s]' "$signature" >"$config/snippets.json"
chmod 0600 "$config/defaults.json" "$config/snippets.json"
cp "$config/snippets.json" "$work/library-before"
cp "$config/defaults.json" "$work/settings-before"
inode() { stat -c %i "$1"; }
library_inode=$(inode "$config/snippets.json")

start_window alpha Alpha
start_orlune

aside=$(ls "$config" | grep '^defaults\.json\.unreadable-' | head -n 1)
[ -n "$aside" ] || fail "the unreadable settings file was not set aside"
[ -n "$aside" ] && ! cmp -s "$config/$aside" "$work/settings-before" && fail "the settings set aside are not the bytes that were there"
ls "$config" | grep -q '^snippets\.json\.' && fail "the library was moved aside: $(ls "$config")"
cmp -s "$config/snippets.json" "$work/library-before" || fail "the library changed before any use"
[ "$(inode "$config/snippets.json")" = "$library_inode" ] || fail "the library file was replaced before any use"
grep -q "the snippet library in $config/snippets.json is kept" "$work/stderr" \
  || fail "orlune did not say that it kept the library"

activate "$alpha" || fail "Alpha could not be activated for typing"
xdotool type --delay 30 ';sig '
within 5 text_is Alpha "Best regards " || fail "typing ;sig left '$(last_text Alpha)'"

# The use is saved: the library is rewritten with its date of use, and nothing else.
used() { grep -q '"lastUsed' "$config/snippets.json"; }
within 5 used || fail "the use was not saved to the library"
for field in '"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"' '"title":"Signature"' '"shortcut":"sig"' 'Best regards'; do
  grep -qi "$field" "$config/snippets.json" || fail "the library lost $field: $(cat "$config/snippets.json")"
done
ls "$config" | grep -q '^snippets\.json\.' && fail "the library was moved aside after the use: $(ls "$config")"
grep -q '"files"' "$config/defaults.json" || fail "the new settings do not refer to the library"

stop_orlune

((failures)) && finish
echo "a spoilt settings file went aside alone, and the library beside it expanded ;sig"
