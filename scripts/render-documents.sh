#!/usr/bin/env bash
# Fills the invoice and the contract for a sample order and renders them to PNG pages, to look at
# them: bash scripts/render-documents.sh [OUTPUT_FOLDER]   (default: build/rendered)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORDERDESK_BUILD_DIR:-$here/build}
out=${1:-$build/rendered}

ORDERDESK_LOOK_TOOLS=1 bash "$here/scripts/build.sh"
rm -rf "$out" && mkdir -p "$out"
"$build/render_sample" "$out" >/dev/null
pdftoppm -r 80 -png "$out/счёт.pdf" "$out/invoice"
pdftoppm -r 80 -png "$out/договор.pdf" "$out/contract"
ls "$out"/*.png
