#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything (program, tests, benchmarks,
# the shipped documents) in the build folder (default: build/ in the source tree).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORDERDESK_BUILD_DIR:-$here/build}

bash "$here/scripts/deps.sh"  # ORDERDESK_LOOK_TOOLS=1 adds the tools to look at the output,
                              # ORDERDESK_TEST_SERVER=1 the database server the tests start
mkdir -p "$build"
log=$build/build.log
if ! { cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build" -j "$(nproc)"; } >"$log" 2>&1; then
  grep -E -i -A3 'error' "$log" | head -60
  echo "The build failed; its whole log is $log"
  exit 1
fi
echo "Built in $build"
