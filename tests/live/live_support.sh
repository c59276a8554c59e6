# Shared by the live test scripts: counting failures, bounded waits and a private set
# of XDG folders. Sourced, not run.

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
# Points every XDG folder (and HOME) into $1, with the program's config folder made, as
# a fresh user's session on an X11 desktop would have them.
private_x11_session() {
  export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data
  export XDG_CACHE_HOME=$1/cache XDG_STATE_HOME=$1/state XDG_RUNTIME_DIR=$1/runtime
  mkdir -p "$HOME" && mkdir -m 0700 "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/orlune"
}
# Whether the program said it runs, in $work/stderr.
running() { grep -q '^orlune: running' "$work/stderr"; }
# The window the window manager has in front, and whether it is $1.
active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')"; }
is_active() { [ "$(active)" = "$1" ]; }
