#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed at most once per run, only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake make g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  # qhelpgenerator (/usr/lib/qt6/libexec) compiles the manual; libqt6help6 shows it
  qt6-documentation-tools libqt6help6
  libgl-dev libxcb1-dev libxcb-xkb-dev libxkbcommon-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libswscale-dev
  libsdl2-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  libgtest-dev libgmock-dev
  # run time
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-libav gstreamer1.0-pulseaudio gstreamer1.0-tools
  # demo and test media: x264enc (ugly), timeoverlay/textoverlay (x)
  gstreamer1.0-plugins-ugly gstreamer1.0-x
  # fonts-dejavu-core: "DejaVu Sans Mono" is the fixed-pitch face that stands in
  # for a missing "Consolas" (platform/FixedPitchFont.h)
  qt6-qpa-plugins libqt6svg6 fonts-dejavu-core
  # tests (chromium, its driver and selenium: the browser tests of the web page)
  chromium chromium-driver python3-selenium
  xvfb xauth libxcb-xtest0-dev dbus-daemon pulseaudio pulseaudio-utils iproute2 util-linux
  # network media sharing (useradd/smbpasswd/net usershare, folder access entries);
  # the real-command test of tests/admin uses them too
  samba samba-common-bin acl
  # trying the UDP commands by hand (README)
  netcat-openbsd
  # the web benchmark's load from a second process (bench/web_bench.cpp)
  wrk
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
