#!/usr/bin/env bash
# orlune live on an X server with a window manager, with every core of the machine kept
# busy: lines with snippets, each ended by Return, typed with 0 to 10 ms between keys (as
# typing tools and key rollover send them) into a GTK editor and into a terminal running
# cat. Nothing typed is lost, doubled, reordered or half replaced: with 5 ms or more
# between keys every line is expanded; faster, a shortcut may stay exactly as typed where
# the keys after it reached the window before the program could hold them. Each check reads the
# editor's saved file or the file cat wrote. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_expand_under_load_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xterm mousepad
private_work load busy
private_x11_session "$work"
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$(library_data "$home_snippet" "$sig_snippet")"}}}
JSON
start_orlune

lines=('hello ;sig world' 'A ;home.next' 'x ;sig y ;home z')
gaps=(0 1 5 10)
# Every line at every speed, each on a line of its own, with every core busy.
busy=
type_all() {
  local gap line i
  for ((i = 0; i < $(nproc); i++)); do
    (while :; do :; done) &
    busy+=" $!"
  done
  for gap in "${gaps[@]}"; do
    for line in "${lines[@]}"; do type_keys "$gap" "$line"$'\n'; done
  done
  # shellcheck disable=SC2086
  kill $busy 2>/dev/null
  busy=
}
# Every form of the line $1 with any of its shortcuts expanded, one per line.
forms() {
  local line=$1 first=-1 which= shortcut before rest
  for shortcut in ';home' ';sig'; do
    before=${line%%"$shortcut"*}
    if [ "$before" != "$line" ] && ((first < 0 || ${#before} < first)); then
      first=${#before}
      which=$shortcut
    fi
  done
  if ((first < 0)); then
    printf '%s\n' "$line"
    return
  fi
  while IFS= read -r rest; do
    printf '%s\n' "${line:0:first}$which$rest" "${line:0:first}$(expanded_form <<<"$which")$rest"
  done < <(forms "${line:first+${#which}}")
}
# Checks the lines of file $2 (named $1) against what was typed: with 5 ms or more between
# keys each line is expanded whole; faster, each shortcut in it is expanded or left as typed.
check_lines() {
  local got=() gap line i=0
  mapfile -t got <"$2"
  for gap in "${gaps[@]}"; do
    for line in "${lines[@]}"; do
      if ((gap >= 5)); then
        [ "${got[i]-(none)}" = "$(expanded_form <<<"$line")" ] ||
          fail "$1, $gap ms between keys: '${got[i]-(none)}' for '$line'"
      else
        [[ $'\n'$(forms "$line")$'\n' == *$'\n'"${got[i]-(none)}"$'\n'* ]] ||
          fail "$1, $gap ms between keys: '${got[i]-(none)}' for '$line'"
      fi
      i=$((i + 1))
    done
  done
  ((${#got[@]} == i)) || fail "$1 has ${#got[@]} lines for $i typed"
}
lines_typed=$((${#lines[@]} * ${#gaps[@]}))
lines_in() { [ "$(wc -l <"$1")" -ge "$2" ]; }

start_editor
editor_ready_and_empty
type_all
saved_lines() {
  xdotool key ctrl+s
  lines_in "$work/edited.txt" "$lines_typed"
}
within 15 saved_lines
show_on_failure "the editor's text" "$work/edited.txt"
check_lines "the editor" "$work/edited.txt"

start_cat_terminal
terminal_ready
type_all
terminal_lines() {
  terminal_sent >"$work/sent"
  lines_in "$work/sent" "$lines_typed"
}
within 15 terminal_lines
show_on_failure "the terminal's lines" "$work/sent"
check_lines "the terminal" "$work/sent"

((failures)) && finish
echo "lines typed 0 to 10 ms apart on a busy machine landed whole in the editor and the terminal"
