#!/bin/sh
# Installs what is missing, builds in Release and starts the program.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd -P)

# The program needs a graphical session: say so before spending minutes on a build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM+set}" ]; then
    cat >&2 <<MESSAGE
run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
kseries is a desktop program and needs a graphical session. To build and run it on a
machine without one, under a virtual X server, paste:
    apt-get install -y xvfb xauth && xvfb-run -a $root/tools/run.sh
Once built, the program itself starts the same way:
    xvfb-run -a $root/build-release/src/app/kseries
MESSAGE
    exit 2
fi

tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release
exec build-release/src/app/kseries "$@"
