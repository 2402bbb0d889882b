#!/usr/bin/env bash
# Lays out a program data folder from a build (tests and the look at the real program): the
# manager's files (register, templates, settings) are copied only where none exist yet. The
# program itself makes a new data folder the same way on its first start.
set -euo pipefail
build=$1
home=$2
share=$build/share/orderdesk

mkdir -p "$home/documents"
for f in "$share"/documents/*; do
  target="$home/documents/$(basename "$f")"
  [ -e "$target" ] || install -m 0644 "$f" "$target"
done
for f in options.ini company.ini; do
  if [ -e "$share/$f" ] && [ ! -e "$home/$f" ]; then
    install -m 0644 "$share/$f" "$home/$f"
  fi
done
