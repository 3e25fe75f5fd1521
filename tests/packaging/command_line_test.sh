#!/usr/bin/env bash
# --help, --version and bad options of both programs, run as a user would run them.
# Usage: command_line_test.sh SERVER CLIENT VERSION
set -uo pipefail
source "$(dirname "$0")/check.sh"
server=$1 client=$2 version=$3
make_work_dir

# run NAME EXPECTED_EXIT PROGRAM ARGS...: runs without a display and with a home of its
# own, so nothing here may need a window or leave settings behind; keeps stdout, stderr.
run() {
  local name=$1 expected=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME HOME="$work/home" \
    "$@" >"$work/$name.out" 2>"$work/$name.err"
  local code=$?
  if [[ $code != "$expected" ]]; then
    fail "$name: exit $code, expected $expected; stderr: $(cat "$work/$name.err")"
  fi
}

# The usage line first; then every option of the usage line, --help and --version on a
# line of its own that says what it does.
check_help() {
  local name=$1 program=$2
  local out=$work/$name.out
  local usage
  usage=$(head -n 1 "$out")
  [[ $usage == "用法: $program "* ]] || fail "$name: the first line is not the usage line: $usage"
  local option
  for option in $(grep -o -- '--[a-z-]*' <<<"$usage") --help --version; do
    local lines
    lines=$(grep -cE -- "^  (-[a-z], )?$option( |$)" "$out")
    if [[ $lines != 1 ]]; then
      fail "$name: $lines help lines for $option"
    elif ! grep -E -- "^  (-[a-z], )?$option( |$)" "$out" |
        grep -qE -- "^  (-[a-z], )?$option( [^ ]+)? {2,}[^ ]"; then
      fail "$name: the line for $option says nothing"
    fi
  done
  [[ -s $work/$name.err ]] && fail "$name: wrote to stderr: $(cat "$work/$name.err")"
}

for program in quilla_server quilla_client; do
  binary=$server
  [[ $program == quilla_client ]] && binary=$client

  run "$program-help" 0 "$binary" --help
  check_help "$program-help" "$program"
  run "$program-h" 0 "$binary" -h
  cmp -s "$work/$program-help.out" "$work/$program-h.out" || fail "$program: -h differs from --help"

  run "$program-version" 0 "$binary" --version
  printed=$(cat "$work/$program-version.out")
  [[ $printed == "$program $version" ]] ||
    fail "$program --version printed '$printed', expected '$program $version'"
done

# Unknown options and missing values: the reason and the usage line on stderr, nothing on
# stdout, exit 2 — without a display: the client reads its options before the toolkit
# starts, setting aside the toolkit's own arguments.
while IFS='|' read -r name expected_error binary args; do
  read -ra argv <<<"$args"
  run "$name" 2 "$binary" "${argv[@]}"
  program=$(basename "$binary")
  grep -qF -- "$expected_error" "$work/$name.err" || fail "$name: stderr lacks '$expected_error'"
  grep -q "^用法: $program " "$work/$name.err" || fail "$name: stderr lacks the usage line"
  [[ -s $work/$name.out ]] && fail "$name: wrote to stdout: $(cat "$work/$name.out")"
done <<CASES
server-unknown|未知参数：--bogus|$server|--bogus
server-unknown-after-a-good-one|未知参数：-x|$server|--start -x
server-port-without-value|--port 需要|$server|--port
server-port-out-of-range|--port 需要|$server|--port 70000
client-unknown|未知参数：--bogus|$client|--bogus
client-server-without-value|--server 需要|$client|--server
client-unknown-after-toolkit-arguments|未知参数：--bogus|$client|-platform offscreen -reverse --bogus
CASES

[[ -e $work/home ]] && fail "a program wrote into the home folder: $(find "$work/home")"
finish
