#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing. When another install
# holds the package manager's lock, it waits for it (up to ten minutes) instead of failing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  clang-16 libclang-rt-16-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev libssl-dev uuid-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  fonts-wqy-microhei
  libprotobuf-dev protobuf-compiler
  libcpp-httplib-dev nlohmann-json3-dev
  libutfcpp-dev libunibreak-dev libpugixml-dev
  libbox2d-dev
  clang-format
  python3 python3-matplotlib
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
wait_lock=(-o DPkg::Lock::Timeout=600)
# The package lists have a lock of their own; wait for it as well, and fail at once on other errors.
for attempt in $(seq 60); do
  if err=$($sudo apt-get "${wait_lock[@]}" update -qq 2>&1 >/dev/null); then break; fi
  if ! grep -qi "lock" <<<"$err" || [ "$attempt" -eq 60 ]; then
    echo "$err" >&2
    exit 1
  fi
  echo "setup: another package install is running; waiting"
  sleep 10
done
$sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
