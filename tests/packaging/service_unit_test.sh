#!/usr/bin/env bash
# The service unit the server package installs passes systemd-analyze verify and runs the
# server as the service must run: its own user in the audio group, allowed port 800,
# restarted on failure, settings under /var/lib/quilla, output to the journal. The verifier
# wants the program to exist, so a copy of the unit runs the built one.
# Usage: service_unit_test.sh UNIT BUILT_PROGRAM_DIR
set -uo pipefail
source "$(dirname "$0")/check.sh"
unit=$1 program_dir=$(realpath "$2")
require_tools systemd-analyze
make_work_dir

exec_start=$(grep '^ExecStart=' "$unit")
program=$(awk '{print $1}' <<<"${exec_start#ExecStart=}")
[[ $program == /usr/bin/* ]] || fail "ExecStart does not run an installed program: $exec_start"
built=$program_dir/$(basename "$program")
[[ -x $built ]] || fail "ExecStart runs $program, which the build did not make ($built)"

# The verifier reads the unit under its own name and resolves User= only when it runs it.
copy=$work/quilla-server.service
sed "s|^ExecStart=$program|ExecStart=$built|" "$unit" >"$copy"
if ! output=$(SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no "$copy" 2>&1); then
  fail "systemd-analyze verify: $output"
elif [[ -n $output ]]; then
  fail "systemd-analyze verify complained: $output"
fi

# What the service promises, line by line.
while IFS= read -r line; do
  grep -qxF -- "$line" "$unit" || fail "the unit lacks '$line'"
done <<'LINES'
User=quilla
SupplementaryGroups=audio
AmbientCapabilities=CAP_NET_BIND_SERVICE
Restart=on-failure
StateDirectory=quilla
Environment=HOME=/var/lib/quilla
StandardOutput=journal
WantedBy=multi-user.target
LINES
for argument in --start "--config-dir /var/lib/quilla" "--audio-output alsa"; do
  [[ $exec_start == *" $argument"* ]] || fail "ExecStart lacks $argument: $exec_start"
done
# Until a separate headless program exists, the window program runs headless.
if [[ $(basename "$program") == quilla_server ]]; then
  [[ $exec_start == *" --headless"* ]] || fail "quilla_server would open a window: $exec_start"
fi

# The arguments are ones the program takes: it answers them with its usage when not.
read -ra argv <<<"${exec_start#ExecStart=}"
if ! "$built" "${argv[@]:1}" --help >/dev/null 2>"$work/err"; then
  fail "the program refuses the service's arguments: $(cat "$work/err")"
fi
finish
