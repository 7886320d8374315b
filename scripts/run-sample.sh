#!/bin/sh
# `make run`: the sample package's first full boot against its loopback
# backend. The data folder starts empty each time, so the boot asks the
# entrance service, downloads the server content's changed bundles, applies
# its patch and runs the downloaded root script. The platform services (sign-in,
# translation) go to the backend's HTTPS face: the runner trusts the CA the
# backend made for this run and maps each service host to the face's port.
# The backend is stopped by its process id on every way out (it also stops by
# itself after its limit, and says so). Ctrl-C ends the run: the runner closes
# as at a frame limit, then the backend is stopped.
#   scripts/run-sample.sh [runner options...]     BACKEND_ARGS="--hotfix 4" for the backend,
#   RUNNER="<command>" for another command than the runner on the sample,
#   BUILD=<build folder> (build/release), RUN_DIR=<folder of this run's files> (the build folder),
#   DATA_FROM=<folder> whose files the data folder starts with
set -eu

BUILD=${BUILD:-build/release}
RUN_DIR=${RUN_DIR:-$BUILD}
DATA=$RUN_DIR/run-data
PORT_FILE=$RUN_DIR/sample-backend.port
CA_FILE=$RUN_DIR/sample-backend-ca.pem
HOSTS_FILE=$RUN_DIR/sample-backend.hosts

rm -rf "$DATA"
mkdir -p "$DATA"
# The build channel "master" lets only errors through the engine log without this switch.
: > "$DATA/force_open_log.txt"
# DATA_FROM seeds the fresh data folder (sample/devtools: the live replacement's patch and switch).
if [ -n "${DATA_FROM:-}" ]; then cp -R "$DATA_FROM"/. "$DATA"/; fi
rm -f "$PORT_FILE" "$CA_FILE" "$HOSTS_FILE"

# shellcheck disable=SC2086 # BACKEND_ARGS is a list of options
"$BUILD/tools/kxw-sample-backend" --content "$BUILD/sample-server" --port-file "$PORT_FILE" \
  --write-ca "$CA_FILE" --hosts-file "$HOSTS_FILE" --time-limit 120 ${BACKEND_ARGS:-} &
BACKEND=$!
stop_backend() {
  kill "$BACKEND" 2>/dev/null || true
  wait "$BACKEND" 2>/dev/null || true
}
trap stop_backend EXIT
# Until the runner starts, a signal ends the script; from then on the runner gets it.
trap 'exit 130' INT
trap 'exit 143' TERM

tries=0
while [ ! -s "$PORT_FILE" ]; do
  if ! kill -0 "$BACKEND" 2>/dev/null; then
    echo "run-sample: the sample backend did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "run-sample: the sample backend wrote no port within 10 s" >&2
    exit 1
  fi
  sleep 0.1
done
PORT=$(cat "$PORT_FILE")
# The backend wrote these before its port file.
set -- --ca-file "$CA_FILE" "$@"
while read -r mapping; do
  set -- --map-host "$mapping" "$@"
done < "$HOSTS_FILE"

# RUNNER replaces the runner's command (the chat demo wraps it); it gets the entrance and the options.
# It runs in the background so that Ctrl-C or a kill of this script is passed on to it: it ends its
# frames, prints its closing lines and its status is this script's.
if [ -n "${RUNNER:-}" ]; then
  # shellcheck disable=SC2086 # RUNNER is a command with its arguments
  $RUNNER --entrance "http://127.0.0.1:$PORT/entrance" "$@" &
else
  "$BUILD/app/kxw" --package sample --data "$DATA" --entrance "http://127.0.0.1:$PORT/entrance" "$@" &
fi
RUN=$!
trap 'kill -INT "$RUN" 2>/dev/null || true' INT
trap 'kill -TERM "$RUN" 2>/dev/null || true' TERM
status=0
wait "$RUN" || status=$?
# A signal caught while waiting ends the wait, not the runner: wait for its own end.
while kill -0 "$RUN" 2>/dev/null; do
  status=0
  wait "$RUN" || status=$?
done
exit "$status"
