# shellcheck shell=bash
# Shared by the live test scripts: counting failures, bounded waits, a private work folder
# and set of XDG folders, and starting and stopping the program and its companions.
# Sourced, not run; it starts nothing by itself.

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Polls a condition ten times a second for at most $1 seconds.
within() {
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Skips the test (77) where a tool it drives is not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# Makes $work, the test's own folder (orlune-$1.*), and at exit ends the program ($pid)
# and the processes whose ids the variables named after $1 hold, each killed and waited
# for, then removes the folder. A test that ends a process itself empties its variable.
# Usage: private_work NAME [VARIABLE...]
private_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-$1.XXXXXX") || exit 1
  shift
  pid=
  ended_at_exit=(pid "$@")
  trap end_of_test EXIT
}
# Keys a test may be stopped in the middle of holding, let go at exit before anything
# ends, so the X server's keyboard is left free.
let_go_at_exit() { let_go=("$@"); }
let_go=()
end_of_test() {
  # A child the shell forked, stopped before it ran its program, leaves the test alone.
  [ "$BASHPID" = "$$" ] || return 0
  local key ups=() name p
  for key in "${let_go[@]}"; do ups+=(keyup "$key"); done
  ((${#ups[@]})) && xdotool "${ups[@]}" 2>/dev/null
  for name in "${ended_at_exit[@]}"; do
    for p in ${!name:-}; do kill -KILL "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  done
  rm -rf "$work"
}

# Points every XDG folder (and HOME) into $1, with the program's config folder made, as
# a fresh user's session on an X11 desktop would have them, and has the program use X11.
private_x11_session() {
  export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data
  export XDG_CACHE_HOME=$1/cache XDG_STATE_HOME=$1/state XDG_RUNTIME_DIR=$1/runtime
  export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
  unset WAYLAND_DISPLAY
  mkdir -p "$HOME" && mkdir -m 0700 "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/orlune"
}
# A settings file at $1 as an earlier version left it: too open, and with an fn-key
# suppression still recorded, which start-up undoes and so rewrites the file.
old_settings_into() {
  mkdir -p "$(dirname "$1")"
  cat >"$1" <<'JSON'
{"format": "orlune-defaults", "version": 1, "values": {
  "fnUsageSuppressionActive": {"bool": true},
  "mouseScrollNavigationEnabled": {"bool": true}}}
JSON
  chmod 0644 "$1"
}
# The permission bits of $1, or "missing".
mode() { stat -c %a "$1" 2>/dev/null || echo missing; }
# Writes the program's settings file from standard input, private as the program keeps it.
write_settings() {
  cat >"$XDG_CONFIG_HOME/orlune/defaults.json" && chmod 0600 "$XDG_CONFIG_HOME/orlune/defaults.json"
}
# The snippet the tests type: ";sig " becomes "Best regards ".
signature='{"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"Signature","shortcut":"sig","text":"Best regards"}'
# A snippet library of the snippets given, as the settings file holds it.
library_data() {
  local IFS=,
  printf '[%s]' "$*" | base64 -w0
}

# Shows a file under a heading, for the report of a failed test.
show() {
  echo "--- $1:"
  cat "$2" 2>/dev/null
}
# Ends a failed test with the program's standard error and what the test named with
# show_on_failure HEADING FILE.
finish() {
  show "standard error of orlune" "$work/stderr"
  local i
  for ((i = 0; i < ${#shown_on_failure[@]}; i += 2)); do
    show "${shown_on_failure[i]}" "${shown_on_failure[i + 1]}"
  done
  exit 1
}
show_on_failure() { shown_on_failure+=("$1" "$2"); }
shown_on_failure=()
# Whether the program said it runs, in its standard error ($1, or $work/stderr).
running() { grep -q '^orlune: running' "${1:-$work/stderr}"; }
# Whether the process $1 has ended.
gone() { ! kill -0 "$1" 2>/dev/null; }
# Starts the program ($orlune) with its output in $work, and waits until it says it runs;
# a program that does not ends the test.
start_orlune() {
  # Emptied before the start, so that an earlier run's lines cannot pass for this one's.
  : >"$work/stderr"
  "$orlune" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  within 30 running || { echo "FAIL: orlune did not report that it runs"; finish; }
}
# Sends the program SIGTERM (or the signal named in $1) and waits at most 30 s for it to
# end; its exit status is then in $status.
# shellcheck disable=SC2120
stop_orlune() {
  stopped_by=${1:-TERM}
  kill -"$stopped_by" "$pid"
  if within 30 gone "$pid"; then
    wait "$pid"
    status=$?
    pid=
    return 0
  fi
  fail "orlune did not quit within 30 s of SIG$stopped_by"
  return 1
}
# Whether the program stopped last left with status 0 ...
left_with_status_0() { [ "$status" = 0 ] || fail "exit status $status after SIG$stopped_by"; }
# ... and said as its last word that it quit.
quit_in_order() {
  left_with_status_0
  [ "$(tail -n 1 "$work/stderr")" = "orlune: quit" ] || fail "no orderly quit after SIG$stopped_by"
}

# Starts a second X server with a window manager of its own, as a second session of the
# same user has (a remote desktop, a second seat): its display in $display_b, its
# processes in $server_b and $wm_b, which the test names to private_work to have them
# ended at exit.
start_second_display() {
  local number
  mkfifo "$work/display-b"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display-b" 2>"$work/xvfb-b.log" &
  server_b=$!
  number=$(timeout 20 head -n 1 "$work/display-b")
  [ -n "$number" ] || { echo "FAIL: the second Xvfb did not start"; cat "$work/xvfb-b.log"; exit 1; }
  display_b=":$number"
  printf '%s\n' '<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc"><focus><focusNew>yes</focusNew></focus><desktops><number>1</number></desktops><keyboard></keyboard><mouse></mouse></openbox_config>' >"$work/rc-b.xml"
  # A server that has just named its display may still be setting up its screen, and an
  # openbox started then gives up: it is started again, a few times.
  within 10 second_display_up
  local attempt
  for ((attempt = 0; attempt < 3; attempt++)); do
    DISPLAY=$display_b openbox --config-file "$work/rc-b.xml" >"$work/openbox-b.log" 2>&1 &
    wm_b=$!
    within 20 second_wm_up_or_gone && second_wm_up && return 0
    kill "$wm_b" 2>/dev/null
    wait "$wm_b" 2>/dev/null
  done
  echo "FAIL: openbox did not start on the second display"
  cat "$work/openbox-b.log"
  exit 1
}
second_display_up() { DISPLAY=$display_b xprop -root _NET_SUPPORTED >/dev/null 2>&1; }
second_wm_up() { DISPLAY=$display_b xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
second_wm_up_or_gone() { second_wm_up || gone "$wm_b"; }
# Starts the program on display $1 with its standard error in $2 and its process id in
# the variable named $3, and waits until it says it runs.
start_orlune_on() {
  DISPLAY=$1 "$orlune" >/dev/null 2>"$2" &
  printf -v "$3" '%s' "$!"
  within 30 running "$2"
}

# Whether the launcher of the program on display $1 (process $2) is shown: its shown
# window that is wide and not the Snippets window, which has a title.
launcher_shown_on() {
  local id
  for id in $(DISPLAY=$1 xdotool search --onlyvisible --pid "$2" 2>/dev/null); do
    [ "$(DISPLAY=$1 xdotool getwindowname "$id" 2>/dev/null)" = "Snippets" ] && continue
    eval "$(DISPLAY=$1 xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
    ((${WIDTH:-0} > 200)) && return 0
  done
  return 1
}

# Starts the test window ($test_window) titled $2, with more arguments after, and waits
# until it is ready: its id goes to the variable named $1, its process to ${1}_pid (ended
# at exit), its reports to $work/$2.
# Usage: start_window VARIABLE TITLE [ARGUMENT...]
start_window() {
  local name=$1 title=$2
  shift 2
  "$test_window" "$title" "$@" >"$work/$title" &
  printf -v "${name}_pid" '%s' "$!"
  ended_at_exit+=("${name}_pid")
  within 10 grep -q '^ready ' "$work/$title" || { echo "FAIL: the test window $title did not start"; exit 1; }
  printf -v "$name" '%s' "$(sed -n 's/^ready //p' "$work/$title" | head -n 1)"
}
# The last text the test window titled $1 reported, and whether it is $2.
last_text() { sed -n 's/^text: //p' "$work/$1" | tail -n 1; }
text_is() { [ "$(last_text "$1")" = "$2" ]; }

# The window the window manager has in front, and whether it is $1.
active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')"; }
is_active() { [ "$(active)" = "$1" ]; }
# Activates the window $1 and waits until it is in front.
activate() {
  xdotool windowactivate --sync "$1"
  within 5 is_active "$1"
}
# Waits until the window $1 is in front; the window manager may keep the focus where it
# was, and a person would click the window then.
come_to_front() {
  within 5 is_active "$1" || xdotool windowactivate --sync "$1" 2>/dev/null
  within 5 is_active "$1"
}
# Whether a window of the program's is shown: in these tests, a panel (the switcher or
# the launcher).
panel_shown() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; }
panel_hidden() { ! panel_shown; }
# Types Option-Space through the test extension ($hostile, the test's X client) and
# checks that a window of the program's was mapped within $1 ms of the press, as the X
# server reports it; $2 says when, for the messages. The time goes to $took.
launcher_opens_within() {
  took=$("$hostile" time-keys alt space | sed -n 's/^mapped //p')
  xdotool keyup alt
  if [ -z "$took" ] || ! within 5 panel_shown; then
    fail "Option-Space did not open the launcher $2"
    return 1
  fi
  echo "the launcher opened after $took ms $2"
  ((took <= $1)) || fail "the launcher took $took ms to open $2"
}

# Starts a system tray, ended at exit.
start_tray() {
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
  tray_pid=$!
  ended_at_exit+=(tray_pid)
}
# The program's status icon, embedded under the tray's panel (framed by a window manager
# or not): "x y" of its top-left corner.
status_icon() {
  xwininfo -root -tree 2>/dev/null | awk '
    { depth = match($0, /[^ ]/) }
    depth <= panelDepth { panelDepth = 0 }
    $2 == "\"panel\":" { panelDepth = depth; next }
    panelDepth && $2 == "\"orlune\":" { split($NF, p, "+"); print p[2], p[3]; exit }'
}
icon_embedded() { [ -n "$(status_icon)" ]; }
# Whether a shown window of the program's at the top level, wider than any icon, is
# there: the status menu.
menu_open() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '
      /^     0x/ && $2 == "\"orlune\":" { split($(NF-1), s, "x"); if (s[1] + 0 > 100) print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
# Clicks the status icon with the left button.
click_icon() {
  local x y
  read -r x y <<<"$(status_icon)"
  xdotool mousemove $((x + 11)) $((y + 11)) click 1
}
# Clicks the status icon until the menu shows (each try bounded).
open_menu() {
  local try
  for ((try = 0; try < 5; try++)); do
    click_icon
    within 2 menu_open && return 0
  done
  return 1
}

# The snippets the typing tests expand: ";home" and ";sig".
home_snippet='{"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"Home","shortcut":"home","text":"12 Rue de la Paix, Paris"}'
sig_snippet='{"id":"7A2C3D4E-5F60-4B7C-9D8E-0F1A2B3C4D5E","title":"Signature","shortcut":"sig","text":"Best regards, the team"}'
# Text as typed with both expanded, as sed turns it.
expanded_form() { sed 's/;home/12 Rue de la Paix, Paris/g; s/;sig/Best regards, the team/g'; }

# Types the keys of $2 with $1 ms between any two, all in one go: "\n" is Return, "\t"
# Tab and "\r" Linefeed, each the keyboard's own key, as a person presses them.
type_keys() {
  local gap=$1 text=$2 names=() c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case "$c" in
      ' ') names+=(space) ;;
      ';') names+=(semicolon) ;;
      '.') names+=(period) ;;
      ',') names+=(comma) ;;
      $'\n') names+=(Return) ;;
      $'\t') names+=(Tab) ;;
      $'\r') names+=(Linefeed) ;;
      *) names+=("$c") ;;
    esac
  done
  xdotool key --delay "$gap" "${names[@]}"
}

# The GTK editor (mousepad) on $work/edited.txt, which Control+S writes: its window in
# $editor, its process in $editor_pid (ended at exit).
start_editor() {
  : >"$work/edited.txt"
  # A bus of its own that is not there: the editor runs as a single instance of its own,
  # without starting a session bus.
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" mousepad "$work/edited.txt" >"$work/editor.log" 2>&1 &
  editor_pid=$!
  ended_at_exit+=(editor_pid)
  within 20 editor_shown || { echo "FAIL: the editor's window did not show"; cat "$work/editor.log"; finish; }
  editor=$(editor_window)
}
editor_window() { xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null | head -n 1; }
editor_shown() { [ -n "$(editor_window)" ]; }
# Saves the editor's text and waits until the file holds what $1 holds.
editor_saved_as() {
  xdotool key ctrl+s
  within 10 cmp -s "$work/edited.txt" "$1"
}
# xterm running cat, which writes what the terminal sends to $work/typed: its window in
# $terminal, its process in $term_pid (ended at exit). cat says when it runs, so no key
# is typed before the line discipline is set.
start_cat_terminal() {
  xterm -title Terminal -e sh -c 'echo ready >"$0/ready"; exec cat >"$0/typed"' "$work" &
  term_pid=$!
  ended_at_exit+=(term_pid)
  within 15 test -e "$work/ready" || { echo "FAIL: xterm did not start"; finish; }
  within 10 terminal_shown || { echo "FAIL: the terminal's window did not show"; finish; }
  terminal=$(terminal_window)
}
terminal_window() { xdotool search --class '^XTerm$' 2>/dev/null | head -n 1; }
terminal_shown() { [ -n "$(terminal_window)" ]; }
# Brings the window $1 (named $2) in front and waits until the program expands there: a
# word begun before the program learnt that the window came in front starts afresh, so
# "ready ;sig." and Return is typed until its line arrives. $3 answers whether the line
# "ready Best regards, the team." is there.
front_and_ready() {
  activate "$1" || { echo "FAIL: $2 could not be activated"; finish; }
  local try
  for try in 1 2 3 4 5; do
    type_keys 30 $'ready ;sig.\n'
    within 5 "$3" && return 0
  done
  echo "FAIL: no snippet expanded in $2"
  finish
}
ready_line='ready Best regards, the team.'
# The editor in front, ready, and emptied.
editor_ready_and_empty() {
  front_and_ready "$editor" "the editor" editor_has_ready_line
  xdotool key ctrl+a BackSpace
  : >"$work/empty"
  editor_saved_as "$work/empty" || { echo "FAIL: the editor could not be emptied"; finish; }
}
editor_has_ready_line() {
  xdotool key ctrl+s
  grep -qxF "$ready_line" "$work/edited.txt"
}
# The terminal in front and ready: terminal_sent writes what cat wrote from then on.
terminal_ready() {
  front_and_ready "$terminal" "the terminal" terminal_has_ready_line
  sent_from=$(stat -c %s "$work/typed")
}
terminal_has_ready_line() { grep -qxF "$ready_line" "$work/typed"; }
terminal_sent() { tail -c +$((sent_from + 1)) "$work/typed"; }
