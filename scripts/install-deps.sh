#!/usr/bin/env bash
# Installs the Debian packages quelm needs to build and test.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  cmake make g++ libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libblas-dev liblapack-dev libgdal-dev python3 python3-vtk9 >/dev/null
