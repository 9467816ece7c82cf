#!/usr/bin/env bash
# make package: the Debian package build/package/p3gray_VERSION_ARCH.deb, from the `package`
# preset (a release build with Debian's hardening flags), configured afresh. The whole test suite
# runs on that build, and its package test makes the package and checks it; the tests it skipped
# are listed with their reasons. Then lintian checks it, where it is installed, and any error or
# warning of lintian's fails the run.
#   package.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}

# CPack's DEB generator finds the programs among the files with `file`.
for tool in dpkg-deb:dpkg-dev dpkg-shlibdeps:dpkg-dev file:file; do
  if ! command -v "${tool%:*}" > /dev/null; then
    echo "package: ${tool%:*} not found: install Debian's ${tool#*:}" >&2
    exit 1
  fi
done

rm -f build/package/*.deb
cmake --preset package --fresh
cmake --build --preset package -j "$jobs"
bash tools/ctest-run.sh build/package --preset package -j "$jobs"
debs=(build/package/*.deb)
if [[ ! -f ${debs[0]} ]]; then
  echo "package: the test suite made no package" >&2
  exit 1
fi

if command -v lintian > /dev/null; then
  # Info and pedantic tags are shown, and fail nothing.
  lintian --fail-on error,warning --display-info --pedantic "${debs[@]}"
  echo "package: lintian reports no error or warning"
else
  echo "package: lintian not found: the package is not linted; install Debian's lintian"
fi
echo "package: ${debs[*]}"
