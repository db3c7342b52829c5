#!/usr/bin/env bash
# Installs the Debian packages quelm needs to build and test: as root
# directly, as another user through sudo.
set -euo pipefail
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: run this as root, or install sudo and run it as a user allowed to use it" >&2
    exit 1
  fi
  SUDO=(sudo)
fi
# sudo does not pass the environment on: the non-interactive front end goes
# on the command line.
APT=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${APT[@]}" update -qq
"${APT[@]}" install -y -qq --no-install-recommends \
  cmake make g++ libgomp1 libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libblas-dev liblapack-dev libgdal-dev libhypre-dev python3 python3-vtk9 \
  python3-numpy python3-pandas python3-matplotlib python3-pytest >/dev/null
