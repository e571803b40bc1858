#!/usr/bin/env bash
# Sets up, then starts the local demo: a loopback broker, the stand-in cloud with a demo teacher,
# the board simulator (with its serial port on a pty), the message-center service that announces
# the board, and the desktop; the cloud's own broker on 127.0.0.2. Everything listens on loopback only.
# Ends with one line saying how to sign in, where the logs are, how to drive the board and how to stop.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BIN="$PWD/${BUILD_DIR:-build}/bin"
RUN_DIR="${LUMORA_RUN_DIR:-$HOME/.local/share/lumora-demo}"
LOG_DIR="$RUN_DIR/logs"
INI="${LUMORA_SETTINGS_FILE:-$BIN/Lumora2.ini}"
BOARD_PIPE="$RUN_DIR/board.in"
PID_FILE="$RUN_DIR/pids"
mkdir -p -m 0700 "$RUN_DIR" "$LOG_DIR"

fail() { printf 'lumora: %s\n' "$*" >&2; exit 1; }

# One demo at a time: a second one would fight the first over the board's MAC and the desktop's lock.
# (Every child is started without this descriptor, so leftovers of a killed run do not hold it.)
exec 8>"$RUN_DIR/run.lock"
flock -n 8 || fail "the demo already runs (see $PID_FILE); stop it first with Ctrl+C in its terminal"

[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || fail "the desktop needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)"

# Qt keeps its runtime files (and the desktop its single-instance lock) in a private folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/lumora-runtime-$(id -u)"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
  if [ -L "$XDG_RUNTIME_DIR" ] || [ "$(stat -c %u:%a "$XDG_RUNTIME_DIR" 2>/dev/null)" != "$(id -u):700" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/lumora-runtime-XXXXXX")"
  fi
  export XDG_RUNTIME_DIR
fi

# The desktop and the service are single-instance per runtime folder, and a second start finds
# the desktop there: a demo in a run folder of its own (a second one beside the default) keeps them
# in that folder, so it neither hands its desktop to the other demo nor is refused its service.
if [ -z "${LUMORA_RUNTIME_DIR:-}" ] && [ "$RUN_DIR" != "$HOME/.local/share/lumora-demo" ]; then
  export LUMORA_RUNTIME_DIR="$RUN_DIR/runtime"
  mkdir -p -m 0700 "$LUMORA_RUNTIME_DIR"
fi

# A value from the desktop's settings file ("" when missing).
ini_get() {
  [ -f "$INI" ] || return 0
  awk -F= -v group="[$1]" -v key="$2" '
    /^\[/ { in_group = ($0 == group) ; next }
    in_group && $1 == key { sub(/^[^=]*=/, ""); gsub(/^"|"$/, ""); print; exit }' "$INI"
}
# A port setting read the way the desktop reads it: anything but 1..65535 is the default.
port_setting() {
  local v
  v="$(ini_get "$1" "$2")"
  if [[ "$v" =~ ^[0-9]+$ ]] && [ "$v" -ge 1 ] && [ "$v" -le 65535 ]; then echo "$v"; else echo "$3"; fi
}
BROKER_PORT="$(port_setting Mqtt brokerPort 1883)"
CLOUD_BROKER_HOST="$(ini_get Cloud brokerHost)"
CLOUD_BROKER_HOST="${CLOUD_BROKER_HOST:-127.0.0.2}"
CLOUD_BROKER_PORT="$(port_setting Cloud brokerPort 1883)"
# The board's binding (UDP) and the file stream (TCP) share 65533 unless the settings move them.
STREAM_TCP_PORT="$(port_setting Transfer tcpPort 65533)"
STREAM_UDP_PORT="$(port_setting Transfer udpPort 65533)"

# Processes a run that was killed left behind: stopped, but only when they are still ours.
if [ -f "$PID_FILE" ]; then
  while read -r pid; do
    [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || continue
    if tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -e "$RUN_DIR" -e "$BIN/"; then
      kill "$pid" 2>/dev/null || true
    fi
  done <"$PID_FILE"
  for _ in $(seq 50); do
    alive=0
    while read -r pid; do [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && alive=1; done <"$PID_FILE"
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
fi
: >"$PID_FILE"

pids=()
started() { pids+=("$1"); echo "$1" >>"$PID_FILE"; }
cleanup() {
  trap - EXIT INT TERM
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$BOARD_PIPE" "$PID_FILE"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }
holder() {
  ss -ltnpH "sport = :$1" 2>/dev/null | grep -o 'users:(("[^"]*",pid=[0-9]*' | head -n1 |
    sed -E 's/users:\(\("([^"]*)",pid=([0-9]*)/ (\1, pid \2)/' || true
}
refuse_port() { # host port setting what
  fail "port $2 on $1 is held by another program$(holder "$2"), so the demo's $4 cannot start there." \
    "Stop that program, or move the demo: set $3 in $INI${5:+ ($5)}."
}

# Starts a mosquitto on loopback; returns once it accepts connections.
start_broker() { # name host port setting what [note]
  local name="$1" host="$2" port="$3"
  listening "$host" "$port" && refuse_port "$host" "$port" "$4" "$5" "${6:-}"
  cat >"$RUN_DIR/$name.conf" <<CONF
listener $port $host
allow_anonymous true
persistence false
CONF
  mosquitto -c "$RUN_DIR/$name.conf" >"$LOG_DIR/$name.log" 2>&1 7>&- 8>&- &
  started $!
  local pid=$!
  for _ in $(seq 100); do
    listening "$host" "$port" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "Address already in use" "$LOG_DIR/$name.log" 2>/dev/null && refuse_port "$host" "$port" "$4" "$5" "${6:-}"
  fail "the $5 did not start; see $LOG_DIR/$name.log"
}

start_broker mosquitto 127.0.0.1 "$BROKER_PORT" "[Mqtt] brokerPort=<free port>" "broker" \
  "the board simulator follows it"
# The cloud's own broker (sign-in presence) on another loopback address, as Cloud/brokerHost says.
start_broker mosquitto-cloud "$CLOUD_BROKER_HOST" "$CLOUD_BROKER_PORT" "[Cloud] brokerPort=<free port>" \
  "cloud broker"

# The desktop listens on every address at these ports; another demo's desktop would hold them.
listening 127.0.0.1 "$STREAM_TCP_PORT" &&
  refuse_port 127.0.0.1 "$STREAM_TCP_PORT" "[Transfer] tcpPort=<free port>" "file stream"
if ss -lunH "sport = :$STREAM_UDP_PORT" 2>/dev/null | grep -q .; then
  fail "UDP port $STREAM_UDP_PORT is held by another program, so the demo's board binding cannot start there." \
    "Stop that program, or move the demo: set [Transfer] udpPort=<free port> in $INI."
fi

# It writes its address and test CA into the desktop's Lumora2.ini once it listens.
"$BIN/lumora-cloud" --data "$RUN_DIR/cloud" --port 0 --demo --demo-courses --client-ini "$INI" >"$LOG_DIR/cloud.log" 2>&1 7>&- 8>&- &
started $!
for _ in $(seq 100); do grep -q '^LISTENING' "$LOG_DIR/cloud.log" && break; sleep 0.1; done
grep -q '^LISTENING' "$LOG_DIR/cloud.log" || fail "the stand-in cloud did not start; see $LOG_DIR/cloud.log"
TEACHER="$("$BIN/lumora-cloud" --help | tr -s " \n" "  " | grep -o 'phone [0-9]*, password [^ .]*' | head -n1 || true)"
CLOUD_PORT="$(grep -o '^LISTENING 127.0.0.1:[0-9]*' "$LOG_DIR/cloud.log" | head -n1 | cut -d: -f2)"

# An update offer for the about page: a harmless demo installer, signed with a key of this demo's
# own. The program ships no update key (nothing would verify); the demo pins its key in the
# settings file, unless the file already names another one.
UPDATE_DIR="$RUN_DIR/update"
mkdir -p -m 0700 "$UPDATE_DIR"
[ -s "$UPDATE_DIR/demo-key.pem" ] ||
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$UPDATE_DIR/demo-key.pem" 2>/dev/null
DEMO_PUB="$(openssl pkey -in "$UPDATE_DIR/demo-key.pem" -pubout -outform DER 2>/dev/null | base64 -w0)"
PINNED="$(ini_get Update publicKey)"
if [ -z "$PINNED" ] || [ "$PINNED" = "$(cat "$UPDATE_DIR/demo-key.b64" 2>/dev/null)" ]; then
  if grep -q '^\[Update\]' "$INI" 2>/dev/null; then
    awk -v key="$DEMO_PUB" '/^\[/ { in_group = ($0 == "[Update]") } in_group && /^publicKey=/ { next }
      { print } $0 == "[Update]" { print "publicKey=" key }' "$INI" >"$INI.new" && mv "$INI.new" "$INI"
  else
    printf '\n[Update]\npublicKey=%s\n' "$DEMO_PUB" >>"$INI"
  fi
  printf '%s' "$DEMO_PUB" >"$UPDATE_DIR/demo-key.b64"
fi
INSTALLER="$UPDATE_DIR/Lumora-2.0.3.run"
printf '#!/bin/sh\necho "demo installer of Lumora 2.0.3 ran: nothing was changed" >>"%s"\n' "$LOG_DIR/update.log" >"$INSTALLER"
openssl dgst -sha256 -sign "$UPDATE_DIR/demo-key.pem" -out "$INSTALLER.sig" "$INSTALLER"
if [ -n "$CLOUD_PORT" ]; then
  printf '{"installers": [{"name": "Lumora-2.0.3.run", "base64": "%s", "signature": "%s"}],
    "updates": [{"appid": "4C7E21B0-6F58-4D13-A2E9-3B76D05C1F84", "version": "V2.0.3", "desc": "演示更新：安装程序只写一行日志。",
    "url": "https://127.0.0.1:%s/gateway/resDir/updates/Lumora-2.0.3.run", "size": %s, "force": 0}]}' \
    "$(base64 -w0 "$INSTALLER")" "$(base64 -w0 "$INSTALLER.sig")" "$CLOUD_PORT" "$(stat -c %s "$INSTALLER")" |
    curl -sf --cacert "$RUN_DIR/cloud/ca.pem" -H 'Content-Type: application/json' --data-binary @- \
      "https://127.0.0.1:$CLOUD_PORT/__standin/seed" >/dev/null ||
    printf 'lumora: the demo update offer could not be seeded; the update check finds nothing\n' >&2
fi

# The board reads its control lines from a named pipe; holding it open here keeps it from seeing
# an end of input each time a writer closes it.
rm -f "$BOARD_PIPE"
mkfifo -m 0600 "$BOARD_PIPE"
exec 7<>"$BOARD_PIPE"
mkdir -p "$RUN_DIR/board"
# The board's serial port is a pty; the service opens its far end through this link.
TTY="$RUN_DIR/ttyBoard"
"$BIN/lumora-board" --broker-host 127.0.0.1 --broker-port "$BROKER_PORT" --storage "$RUN_DIR/board" \
  --udp-port "$STREAM_UDP_PORT" --tcp-port "$STREAM_TCP_PORT" --serial-link "$TTY" \
  <"$BOARD_PIPE" >"$LOG_DIR/board.log" 2>&1 7>&- 8>&- &
started $!
# Waits (tenths of a second) until a log has a line matching a pattern, or its process ended.
wait_log() { # log pattern pid tenths
  for _ in $(seq "$4"); do
    grep -q "$2" "$1" && return 0
    kill -0 "$3" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$2" "$1"
}
wait_log "$LOG_DIR/board.log" '^TTY READY' $! 100 || fail "the board simulator did not start; see $LOG_DIR/board.log"

# The service's own settings for the demo: the desktop's broker, ports, identity and cloud, the pty
# as the board's port, and no wait for a USB link (this PC has none; the pty stands in).
SERVICE_INI="$RUN_DIR/HMMessageCenter.ini"
{
  printf '[Mqtt]\nbrokerPort=%s\n' "$BROKER_PORT"
  printf '[Service]\nassumeUsbAdapter=1\nstartDelayMs=1000\n'
  printf '[Serial]\nportName=%s\n' "$TTY"
  printf '[Transfer]\nudpPort=%s\ntcpPort=%s\n' "$STREAM_UDP_PORT" "$STREAM_TCP_PORT"
  for group in "BindAndroid windowsMac" "Setting dataRoot" "Cloud gatewayBase caFile"; do
    read -r name keys <<<"$group"
    printf '[%s]\n' "$name"
    for key in $keys; do
      v="$(ini_get "$name" "$key")"
      [ -z "$v" ] || printf '%s=%s\n' "$key" "$v"
    done
  done
} >"$SERVICE_INI"
HMMESSAGECENTER_SETTINGS_FILE="$SERVICE_INI" "$BIN/HmMessageCenter" -e >"$LOG_DIR/service.log" 2>&1 7>&- 8>&- &
started $!
service=$!
# The desktop comes once the service has bound the board: the two would otherwise share the
# board's binding answers.
bound=0
wait_log "$LOG_DIR/service.log" 'bound the Android side' $service 600 && bound=1
kill -0 "$service" 2>/dev/null || fail "the message-center service did not start (one may run already: $BIN/HmMessageCenter -v); see $LOG_DIR/service.log"
[ "$bound" = 1 ] || printf 'lumora: the service has not bound the board yet; see %s\n' "$LOG_DIR/service.log" >&2

# File fast pass needs the hotspot switcher beside the desktop. Unless one is installed there, the
# demo's stand-in answers for a hotspot on the loopback interface, where the simulated phone joins.
if [ ! -e "$BIN/Tethermate.exe" ]; then
  cat >"$BIN/Tethermate.exe" <<'SWITCHER'
#!/bin/sh
# Demo stand-in for the hotspot switcher: a hotspot on loopback, always on.
case "$1" in
  info) printf 'ssid:Lumora-Demo\r\npassword:demo-pass\r\ninterface:lo\r\n' ;;
  status) printf 'status:on\r\n' ;;
esac
SWITCHER
  chmod 0755 "$BIN/Tethermate.exe"
fi

# The web engine's sandbox refuses root and would end the desktop with the sign-on page.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# Ready once the desktop has joined the broker (the broker logs each client it lets in).
seen=$(stat -c %s "$LOG_DIR/mosquitto.log")
"$BIN/Lumora" >"$LOG_DIR/lumora.log" 2>&1 7>&- 8>&- &
desktop=$!
started $desktop
for _ in $(seq 600); do
  tail -c +$((seen + 1)) "$LOG_DIR/mosquitto.log" | grep -q 'New client connected .* as [0-9A-Fa-f]*_viveridurede' && break
  kill -0 "$desktop" 2>/dev/null || fail "the desktop ended at start; see $LOG_DIR/lumora.log"
  sleep 0.1
done
kill -0 "$desktop" 2>/dev/null || fail "the desktop ended at start; see $LOG_DIR/lumora.log"
# The board answers the PC whose MAC it was told: tell it this desktop's, as the broker saw it.
pc=$(tail -c +$((seen + 1)) "$LOG_DIR/mosquitto.log" | grep -o ' as [0-9A-Fa-f]\{12\}_viveridurede' | head -n 1 | cut -c5-16)
[ -z "$pc" ] || printf 'pcmac %s\n' "$(printf '%s' "$pc" | tr 'a-f' 'A-F' | sed 's/../&:/g; s/:$//')" >&7

printf 'Lumora is running. Sign in as the demo teacher (%s); logs in %s; board control lines (%s --help): echo "status on" > %s; second-start commands (README): %s%s open:7; stop with Ctrl+C here or kill %s.\n' \
  "${TEACHER:-see lumora-cloud --help}" "$LOG_DIR" "$BIN/lumora-board" "$BOARD_PIPE" \
  "LUMORA_RUNTIME_DIR=${LUMORA_RUNTIME_DIR:-$XDG_RUNTIME_DIR} " "$BIN/Lumora" "$$"
# The demo ends with the desktop, or with Ctrl+C.
wait "$desktop" || true
