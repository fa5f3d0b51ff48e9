#!/usr/bin/env bash
# Installs what is missing, builds the program and the service, starts the service in
# the background on its default ports, then starts the program; the service is stopped
# when the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what runs: the program and the service, which brings its dictionary and keys; the
# test command builds the tests and benchmarks in the same tree.
cmake --build build -j2 --target lirato lirato-speech-service

service=build/service/lirato-speech-service
program=build/app/lirato
token_port=18443
speech_port=18080
log=build/lirato-speech-service.log

for port in "$token_port" "$speech_port"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "run.sh: something already listens on 127.0.0.1:$port; stop it (an earlier speech service?) and try again" >&2
    exit 1
  fi
done

ready=$(mktemp)
# --quiet: no line per request, so the log holds start-up and failure messages only and
# cannot grow with use; run the service by hand without it to watch the requests.
"$service" --quiet --token-port="$token_port" --speech-port="$speech_port" >"$ready" 2>"$log" &
service_pid=$!
stop_service() {
  kill -TERM "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  rm -f "$ready"
}
trap stop_service EXIT

# The service prints its ports once it listens; its workers load the voice data first.
for _ in $(seq 1 300); do
  grep -q "speech-port=" "$ready" && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "run.sh: the speech service did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "speech-port=" "$ready"; then
  echo "run.sh: the speech service did not start listening within 30 s (log: $log)" >&2
  exit 1
fi

status=0
"$program" || status=$?
exit "$status"
