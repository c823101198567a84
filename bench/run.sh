#!/usr/bin/env bash
# Runs every benchmark program of BUILD_DIR.
set -euo pipefail
build_dir=${1:-build}
shopt -s nullglob
for program in "$build_dir"/bench/*_bench; do
  "$program"
done
