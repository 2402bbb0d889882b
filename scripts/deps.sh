#!/usr/bin/env bash
# Installs the Debian packages the program needs to build, run and be tested.
# Idempotent: when everything is already installed it prints nothing and asks no registry.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  # Qt 6 widgets and Qt's own Russian translation for the standard buttons
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  # the program's icon is an SVG; the sales report's charts
  libqt6svg6 qt6-charts-dev libqt6opengl6-dev
  # amounts in words on the papers
  libnumbertext-dev libnumbertext-data
  # the office with a window (it runs headless too), its Russian interface and dictionary
  libreoffice-calc libreoffice-writer libreoffice-l10n-ru hunspell-ru
  fonts-liberation2 fonts-dejavu-core
  # the office SDK: UNO headers generator and libraries
  libreoffice-dev libreoffice-dev-common
  # the register shared by several managers: the PostgreSQL client library
  libpq-dev
  # the invoice's payment QR code; the letter with the papers opens in the manager's mail program
  libqrencode-dev xdg-utils
  # tests and a virtual display for machines without one; the invoice's QR code read back from
  # its rendered page
  libgtest-dev libgmock-dev xvfb xauth zbar-tools poppler-utils
  # the install test: the menu entry's and the software centre's validators, a window lister
  desktop-file-utils appstream x11-utils
)
# The tests start a PostgreSQL server of their own, and run the program's road under other
# machines' locales; a manager's machine needs neither.
if [ "${ORDERDESK_TEST_SERVER:-0}" = 1 ]; then
  packages+=(postgresql locales-all)
fi
# Extra tools to look at what the program shows: screenshots and rendered documents.
if [ "${ORDERDESK_LOOK_TOOLS:-0}" = 1 ]; then
  packages+=(imagemagick poppler-utils)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
