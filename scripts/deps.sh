#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those already installed.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev sqlite3 clang-format curl
  binutils xxd locales postgresql libpq-dev libssl-dev libqt6sql6-psql time
  qt6-charts-dev libqt6opengl6-dev poppler-utils)
# Further lists named on the command line: one package a line, '#' starts a comment.
for list in "$@"; do
  mapfile -t -O "${#packages[@]}" packages < <(sed 's/#.*//; /^[[:space:]]*$/d' "$list")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests read and write numbers under a comma-decimal locale too.
if ! locale -a 2>/dev/null | grep -ix 'de_DE.utf8' >/dev/null; then
  echo "Generating the de_DE.UTF-8 locale"
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
