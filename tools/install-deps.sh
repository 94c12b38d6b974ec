#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing (clang 14 and its runtime
# libraries build the fuzz targets).
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
      nlohmann-json3-dev libsqlite3-dev libssl-dev libcpp-httplib-dev libfmt-dev libexpat1-dev
      python3 clang-14 libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
