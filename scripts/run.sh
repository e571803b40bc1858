#!/usr/bin/env bash
# Sets up, then starts the local demo: a loopback broker, the stand-in cloud with a demo teacher,
# the board simulator and the desktop; the cloud's own broker on 127.0.0.2. Everything listens on loopback only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BIN="$PWD/${BUILD_DIR:-build}/bin"
RUN_DIR="${LUMORA_RUN_DIR:-$HOME/.local/share/lumora-demo}"
mkdir -p "$RUN_DIR"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

cat > "$RUN_DIR/mosquitto.conf" <<CONF
listener 1883 127.0.0.1
allow_anonymous true
persistence false
CONF
if ! (exec 3<>/dev/tcp/127.0.0.1/1883) 2>/dev/null; then
  mosquitto -c "$RUN_DIR/mosquitto.conf" >"$RUN_DIR/mosquitto.log" 2>&1 &
  pids+=($!)
fi

# The cloud's own broker (sign-in presence) on another loopback address, as Cloud/brokerHost says.
cat > "$RUN_DIR/mosquitto-cloud.conf" <<CONF
listener 1883 127.0.0.2
allow_anonymous true
persistence false
CONF
if ! (exec 3<>/dev/tcp/127.0.0.2/1883) 2>/dev/null; then
  mosquitto -c "$RUN_DIR/mosquitto-cloud.conf" >"$RUN_DIR/mosquitto-cloud.log" 2>&1 &
  pids+=($!)
fi

if [ -x "$BIN/lumora-cloud" ]; then
  # It writes its address and test CA into the desktop's Lumora2.ini once it listens.
  "$BIN/lumora-cloud" --data "$RUN_DIR/cloud" --demo --client-ini "$BIN/Lumora2.ini" >"$RUN_DIR/cloud.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q '^LISTENING' "$RUN_DIR/cloud.log" && break; sleep 0.2; done
fi
if [ -x "$BIN/lumora-board" ]; then
  mkdir -p "$RUN_DIR/board"
  "$BIN/lumora-board" --broker-host 127.0.0.1 --broker-port 1883 --storage "$RUN_DIR/board" --announce-serial \
    </dev/null >"$RUN_DIR/board.log" 2>&1 &
  pids+=($!)
fi

"$BIN/Lumora"
