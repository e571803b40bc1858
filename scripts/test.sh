#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The page tests' driver, as the lock file pins it (the browser is the system's Chromium).
if [ ! -f tests/web/node_modules/.package-lock.json ] || ! cmp -s tests/web/package-lock.json tests/web/.installed-lock; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json .installed-lock)
fi
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@"
