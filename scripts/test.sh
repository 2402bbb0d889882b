#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; ends with ctest's summary.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORDERDESK_BUILD_DIR:-$here/build}

# The tests need a PostgreSQL server installed (they start their own instance of it).
ORDERDESK_TEST_SERVER=1 bash "$here/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
