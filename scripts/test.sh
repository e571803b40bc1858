#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@"
