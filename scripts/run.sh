#!/usr/bin/env bash
# Starts the program from the build tree on its defaults. The three default
# media folders are created beside the program when missing. Without a
# display the program runs headless (offscreen): its network interfaces still work.
set -euo pipefail
BUILD=${1:-build}
for d in Script Video Image; do mkdir -p "$BUILD/$d"; done
# A newcomer's empty folders get a demo clip, an overlay picture and a script.
bash "$(dirname "$0")/demo-media.sh" "$BUILD" || echo "Demo media not made (see above); starting anyway."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting headless (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$BUILD/quilvane" "${@:2}"
