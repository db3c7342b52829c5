#!/usr/bin/env bash
# Regenerates the golden table of formatted output from gfortran.
# Usage: tests/tools/make_format_golden.sh   (from anywhere; needs gfortran)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../unit/common/format_golden.txt"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
gfortran -O0 -fwrapv -J "$tmp" -o "$tmp/format_golden" "$here/format_golden.f90"
"$tmp/format_golden" >"$out"
echo "wrote $out ($(grep -c '^@@ FORMAT' "$out") cases)"
