#!/usr/bin/env bash
# Lays out a program folder from a build: the program itself is always replaced; the manager's
# files (register, templates, settings) are copied only where none exist yet.
set -euo pipefail
build=$1
home=$2

mkdir -p "$home/documents"
install -m 0755 "$build/orderdesk" "$home/orderdesk"
for f in "$build"/documents/*; do
  target="$home/documents/$(basename "$f")"
  [ -e "$target" ] || install -m 0644 "$f" "$target"
done
for f in options.ini company.ini; do
  if [ -e "$build/defaults/$f" ] && [ ! -e "$home/$f" ]; then
    install -m 0644 "$build/defaults/$f" "$home/$f"
  fi
done
