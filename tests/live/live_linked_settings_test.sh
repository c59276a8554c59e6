#!/usr/bin/env bash
# orlune live with its settings kept in the user's dotfiles through symbolic links, as
# dotfile managers make them: the whole config folder linked, then the settings file
# alone. Each keeps its settings, is saved through (start-up rewrites a file that still
# records an fn-key suppression) and is still a link after quit. A link to a folder that
# others may write is moved aside, saying why. Every wait is bounded.
# Usage (under an X server): live_linked_settings_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
private_work linked
private_x11_session "$work"
config=$XDG_CONFIG_HOME/orlune
dots=$HOME/dotfiles

# Runs orlune until it has rewritten the settings file at $1 (any, when empty), then
# stops it in order.
rewritten() { [ -f "$file" ] && ! grep -q fnUsageSuppression "$file"; }
run_until_rewritten() {
  file=$1
  start_orlune
  [ -z "$file" ] || within 10 rewritten || fail "the settings were not saved to $file"
  stop_orlune && quit_in_order
}

# Checks that $1 is still a link and that the settings at its end, $2, were kept.
kept_through() {
  [ -L "$1" ] || fail "$1 is no longer a symbolic link"
  grep -q mouseScrollNavigationEnabled "$2" || fail "a stored setting was lost from $2"
  [ "$(mode "$2")" = 600 ] || fail "settings file mode $(mode "$2")"
  grep -q 'symbolic link' "$work/stderr" && fail "orlune refused the user's own link"
  # Beside the settings only the lock that saves take, private too.
  ls -A "$config" | grep -v '^defaults\.json$' | grep -v '^\.lock$' | grep -q . &&
    fail "stray files in $config: $(ls -A "$config")"
  [ ! -e "$config/.lock" ] || [ "$(mode "$config/.lock")" = 600 ] || fail "lock file mode $(mode "$config/.lock")"
}

# The whole config folder in the dotfiles, linked relatively (as stow does).
rmdir "$config"
old_settings_into "$dots/orlune/defaults.json"
ln -s ../home/dotfiles/orlune "$config"
run_until_rewritten "$dots/orlune/defaults.json"
kept_through "$config" "$dots/orlune/defaults.json"
((failures)) && { echo "--- linked folder:"; cat "$work/stderr"; }

# The config folder our own, the settings file alone linked.
rm "$config" && mkdir -m 0700 "$config"
old_settings_into "$dots/alone/defaults.json"
ln -s ../../home/dotfiles/alone/defaults.json "$config/defaults.json"
run_until_rewritten "$dots/alone/defaults.json"
kept_through "$config/defaults.json" "$dots/alone/defaults.json"
((failures)) && { echo "--- linked file:"; cat "$work/stderr"; }

# A link to a folder that anyone may write is not the user's choice alone: it goes aside.
rm -r "$config"
mkdir -m 0777 "$work/open"
old_settings_into "$work/open/defaults.json"
ln -s "$work/open" "$config"
run_until_rewritten ""
[ -L "$config" ] && fail "a link to a folder others may write was followed"
grep -q "folder $config is a symbolic link to $work/open, which others may write; moved to $config.unreadable-" \
  "$work/stderr" || fail "the link was not set aside with its reason"
grep -q fnUsageSuppression "$work/open/defaults.json" || fail "the settings behind the refused link were written"

((failures)) && finish
echo "orlune kept its settings through the user's own links and refused another"
