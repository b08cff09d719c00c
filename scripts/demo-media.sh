#!/usr/bin/env bash
# Makes demo media for a first run when the default media folders are empty:
#   Video/demo.mp4  10 s test pattern with a running time and frame counter
#                   burned in, and a 440 Hz tone (H.264 + AAC)
#   Image/demo.png  a half-transparent overlay picture with a caption
#   Script/DEMO.TXT a script that plays the clip, shows the overlay and
#                   fades screen 1 (each command names it, so the script works
#                   on the system engine, "script DEMO", as on screen 1's own,
#                   "script DEMO 1")
# Folders that already hold files are left alone. Usage: demo-media.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
VIDEO="$BUILD/Video" IMAGE="$BUILD/Image" SCRIPT="$BUILD/Script"
mkdir -p "$VIDEO" "$IMAGE" "$SCRIPT"
empty() { [ -z "$(ls -A "$1" 2>/dev/null)" ]; }

if empty "$VIDEO"; then
  echo "Making demo clip $VIDEO/demo.mp4"
  gst-launch-1.0 -q -e \
    videotestsrc num-buffers=300 pattern=smpte horizontal-speed=2 \
      ! video/x-raw,width=1280,height=720,framerate=30/1 \
      ! timeoverlay halignment=left valignment=top font-desc="Sans 36" \
      ! textoverlay text="Quilvane demo" valignment=bottom font-desc="Sans 28" \
      ! videoconvert ! x264enc speed-preset=veryfast key-int-max=30 ! h264parse ! mux. \
    audiotestsrc num-buffers=300 samplesperbuffer=1600 freq=440 volume=0.3 \
      ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! voaacenc ! aacparse ! mux. \
    mp4mux name=mux faststart=true ! filesink location="$VIDEO/demo.mp4"
fi

if empty "$IMAGE"; then
  echo "Making demo overlay $IMAGE/demo.png"
  gst-launch-1.0 -q \
    videotestsrc num-buffers=1 pattern=solid-color foreground-color=0x60003366 \
      ! video/x-raw,format=BGRA,width=1280,height=720 \
      ! textoverlay text="Overlay picture" valignment=center halignment=center font-desc="Sans 48" \
      ! videoconvert ! pngenc ! filesink location="$IMAGE/demo.png"
fi

if empty "$SCRIPT"; then
  echo "Making demo script $SCRIPT/DEMO.TXT"
  cat > "$SCRIPT/DEMO.TXT" <<'TXT'
play demo.mp4 loop=1 screen=1
sleep 3000
image demo.png screen=1
sleep 3000
alpha screen=1
fadeout black 5 40 screen=1
sleep 3000
fadein black 5 40 screen=1
TXT
fi
