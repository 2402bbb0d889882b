#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from the build. Its data folder
# (default ~/OrderDesk, or $ORDERDESK_HOME) holds the manager's data: the settings, the register
# and the templates. The program lays it out on its first start and never overwrites it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORDERDESK_BUILD_DIR:-$here/build}
home=${ORDERDESK_HOME:-$HOME/OrderDesk}

bash "$here/scripts/build.sh"
export ORDERDESK_HOME=$home

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=/tmp/runtime-$(id -u)
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Order Desk on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/orderdesk"
fi
exec "$build/bin/orderdesk"
