#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh [--under-load] [ctest arguments...]
# --under-load runs the suite with one test per core while as many busy loops keep every core
# busy beside it: tests must wait for the events they check, never for a time.
set -euo pipefail
cd "$(dirname "$0")/.."
under_load=0
if [ "${1:-}" = "--under-load" ]; then
  under_load=1
  shift
fi
bash scripts/setup.sh
# The page tests' driver, as the lock file pins it (the browser is the system's Chromium).
if [ ! -f tests/web/node_modules/.package-lock.json ] || ! cmp -s tests/web/package-lock.json tests/web/.installed-lock; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json .installed-lock)
fi
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "${BUILD_DIR:-build}"
cores="$(nproc)"
if [ "$under_load" = 0 ]; then
  exec ctest --output-on-failure -j "$(( cores > 8 ? 8 : cores ))" "$@"
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${busy[@]}" 2>/dev/null || true
}
trap stop_busy EXIT
for _ in $(seq "$cores"); do
  ( trap - EXIT; while :; do :; done ) &
  busy+=("$!")
done
echo "test.sh: $cores busy loops beside ctest -j $cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
ctest --output-on-failure -j "$cores" "$@" || status=$?
echo "test.sh: load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
