#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and benchmarks with.
# Idempotent: does nothing (and prints nothing) when every package is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld python3
  liblua5.3-dev
  libprotobuf-dev libprotoc-dev protobuf-compiler
  liblz4-dev zlib1g-dev
  libssl-dev
  libasio-dev
  libcurl4-openssl-dev
  libcpp-httplib-dev
  nlohmann-json3-dev
  libpugixml-dev
  libpcre2-dev
  libgloox-dev
  libc-ares-dev
  prosody
  libbullet-dev
  libfreetype-dev fonts-dejavu-core
  libstb-dev
  librecast-dev
  libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  tzdata libfmt-dev
  libpolyclipping-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# Prosody is used by tests only; do not leave a system service running.
if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now prosody >/dev/null 2>&1 || true; fi
if command -v service >/dev/null 2>&1; then $SUDO service prosody stop >/dev/null 2>&1 || true; fi
echo "setup: done"
