#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lirato need.
# Quiet and quick when everything is present; runs `apt-get update` once otherwise.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # text layer and transport
  libicu-dev libpcre2-dev libcurl4-openssl-dev libssl-dev openssl ca-certificates
  # the window
  qt6-base-dev qt6-translations-l10n libgl-dev xvfb xauth imagemagick fonts-wqy-microhei
  # the local speech service and the tools that check its audio
  libboost-dev libespeak-ng-dev espeak-ng espeak-ng-data libmp3lame-dev lame libsoxr-dev mpg123 sox
  # socket activation of the installed service (sd_listen_fds; systemd-socket-activate in its test)
  libsystemd-dev systemd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
