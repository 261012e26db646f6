#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Lumora and plays a file, a folder, an
# M3U list or a network address. Where a display exists it starts the player
# `lumora` with its window; where none does it plays with `lumora-play`, the
# player engine without a window, which prints the player's notifications and
# a summary as JSON lines. Without an argument it plays the demo clip made at
# build time. Arguments are those of the program that runs (`lumora-play
# --help` lists its options).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD=${LUMORA_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_TESTS=OFF \
  -DLUMORA_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)" --target lumora lumora-play lumora_demo_clip

# No sound device and no sound server: play into the null device.
if [ -z "${LUMORA_AUDIO_OUT:-}" ] && [ ! -e /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] &&
  [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] &&
  [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
  export LUMORA_AUDIO_OUT=null
fi

if [ $# -eq 0 ]; then
  set -- "$BUILD/share/lumora-demo.mkv"
fi
# The window needs an X11 display (under Wayland, XWayland provides one).
if [ -n "${DISPLAY:-}" ]; then
  exec "$BUILD/bin/lumora" "$@"
fi
exec "$BUILD/bin/lumora-play" "$@"
