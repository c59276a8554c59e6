#!/usr/bin/env bash
# The switch beside openbox's own Alt+Tab, on a private Xvfb with openbox bound as in
# bench/x11/openbox_switch_rc.xml:
#   bench/switch_vs_openbox.sh build/release/bench/orlune_switch_bench [BENCHMARK ARGS...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
live=$here/../tests/live
export ORLUNE_OPENBOX_RC=$here/x11/openbox_switch_rc.xml
exec "$live/with_x_server.sh" "$live/with_window_manager.sh" "$@"
