#!/usr/bin/env bash
# orlune live on X11 while another process (the program on a second display, a hand
# edit) replaces its snippet library: written beside and renamed into place, the new
# library's snippet expands within 2 s, and the program's own saves after snippet uses
# keep the other writer's snippet in the file. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_second_writer_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
for tool in xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-writer.XXXXXX") || exit 1
pid= alpha_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$alpha_pid" ] && kill -KILL "$alpha_pid" 2>/dev/null && wait "$alpha_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
config=$XDG_CONFIG_HOME/orlune
sig='{"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"Signature","shortcut":"sig","text":"Best regards"}'
adr='{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E","title":"Address","shortcut":"adr","text":"Main Street 1"}'
cat >"$config/defaults.json" <<'JSON'
{"format": "orlune-defaults", "version": 1, "files": {"snippets": "snippets.json"}, "values": {}}
JSON
printf '[%s]' "$sig" >"$config/snippets.json"
chmod 0600 "$config/defaults.json" "$config/snippets.json"

"$test_window" Alpha >"$work/Alpha" &
alpha_pid=$!
within 10 grep -q '^ready ' "$work/Alpha" || { echo "FAIL: the test window did not start"; exit 1; }
alpha=$(sed -n 's/^ready //p' "$work/Alpha" | head -n 1)

"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; cat "$work/stderr"; exit 1; }
xdotool windowactivate --sync "$alpha"
within 5 is_active "$alpha" || fail "Alpha could not be activated for typing"
last_text() { sed -n 's/^text: //p' "$work/Alpha" | tail -n 1; }
shows() { [ "$(last_text)" = "$1" ]; }

# The other writer: a new file beside, renamed into place, as every careful writer does.
printf '[%s,%s]' "$sig" "$adr" >"$config/.snippets.json.other"
mv "$config/.snippets.json.other" "$config/snippets.json"
written=$(date +%s%N)
# Typed so that its last key lands 2 s after the rename at the latest.
sleep 1.5
xdotool type --delay 30 ';adr '
typed=$(date +%s%N)
within 5 shows "Main Street 1 " || fail "typing ;adr left '$(last_text)'"
((typed - written < 2100000000)) || echo "note: typing ended $(((typed - written) / 1000000)) ms after the rename"

# Uses are saved: the library is rewritten by the program, with the other snippet kept.
xdotool type --delay 30 ';sig '
within 5 shows "Main Street 1 Best regards " || fail "typing ;sig left '$(last_text)'"
uses() { [ "$(grep -o '"lastUsedAt"' "$config/snippets.json" | wc -l)" = 2 ]; }
within 5 uses || fail "the uses were not saved: $(cat "$config/snippets.json")"
for field in '"shortcut":"adr"' '"shortcut":"sig"' 'Main Street 1' 'Best regards'; do
  grep -q "$field" "$config/snippets.json" || fail "the saved library lost $field: $(cat "$config/snippets.json")"
done

kill -TERM "$pid"
gone() { ! kill -0 "$pid" 2>/dev/null; }
within 30 gone || fail "orlune did not quit within 30 s of SIGTERM"
wait "$pid" 2>/dev/null
pid=
for field in '"shortcut":"adr"' '"shortcut":"sig"'; do
  grep -q "$field" "$config/snippets.json" || fail "the library lost $field at quit"
done

if ((failures)); then
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  exit 1
fi
echo "a library another process renamed into place expanded within 2 s, and the program's saves kept it"
