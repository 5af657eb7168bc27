#!/bin/sh
# Installs the Debian packages the build and the tests need, if any is missing.
set -eu

# fonts-nanum draws the Hangul of the test controls' labels; libxcb1-dev lets the program check
# the X display before Qt does; desktop-file-utils and appstream validate the desktop entry and
# the metainfo in the tests, groff-base the manual pages; dpkg-dev gives the release build its
# hardening flags and the package its dependencies, and lintian checks the package in the tests;
# iproute2 sets up the network namespace of the fleet test.
packages="cmake ninja-build clang g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-qpa-plugins \
libgl-dev libegl-dev libxcb1-dev fonts-dejavu-core fonts-nanum desktop-file-utils appstream \
groff-base dpkg-dev lintian lld iproute2"

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "Missing packages:$missing; run this as root or install sudo." >&2
    exit 1
fi
echo "Installing:$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
