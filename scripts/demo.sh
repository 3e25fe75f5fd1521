#!/usr/bin/env bash
# Plays music on this one machine at once: quilla_server with its built-in library (your
# music folder, else the demo library) on ports above 1023, and one quilla_client
# connected to it. Closing the client stops the server. Settings live in
# $QUILLA_BUILD_DIR/demo-server and $QUILLA_BUILD_DIR/demo-client (default: build/); the
# client needs none: it searches the library the server announces ("曲库地址") and, until
# a name is typed, joins under the account's login name.
# Extra arguments go to the server, e.g. --library ~/Music.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUILLA_BUILD_DIR:-build}
server_port=${QUILLA_DEMO_PORT:-8800}
library_port=${QUILLA_DEMO_LIBRARY_PORT:-8801}
server_dir=$build_dir/demo-server
client_dir=$build_dir/demo-client
mkdir -p "$server_dir" "$client_dir"

# INI keys are only added when missing, so choices made in the windows stay.
ini_key() {  # file section key value
  local file=$1 section=$2 key=$3 value=$4
  grep -q "^$key=" "$file" 2>/dev/null && return
  if ! grep -q "^\[$section\]" "$file" 2>/dev/null; then printf '[%s]\r\n' "$section" >>"$file"; fi
  sed -i "/^\[$section\]/a $key=$value\r" "$file"
}
ini_key "$server_dir/sys.ini" Library Host 127.0.0.1
ini_key "$server_dir/sys.ini" Library Port "$library_port"

"$build_dir/server/app/quilla_server" --config-dir "$server_dir" --port "$server_port" --start "$@" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
# The client connects once, at its start: wait (at most 20 s) until the server listens.
for _ in $(seq 200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || exit 1
  sleep 0.1
done
"$build_dir/client/app/quilla_client" --config-dir "$client_dir" --server "127.0.0.1:$server_port"
