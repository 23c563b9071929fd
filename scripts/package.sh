#!/usr/bin/env bash
# Builds dist/pq47app_VERSION_ARCH.deb from a clean build in build-package/, with Debian's
# hardening flags.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
rm -rf build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPQ47_TESTS=OFF \
  -DPQ47_BENCH=OFF >/dev/null
cmake --build build-package --target package
