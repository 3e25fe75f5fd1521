# Shared by the packaging tests (sourced): failing with a message, the tools they need, a
# temporary folder removed at the end, and waiting for a condition.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A missing tool fails the test: these checks are part of what the build promises.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "FAIL: $tool is missing (scripts/bootstrap.sh installs it)" >&2
      exit 1
    fi
  done
}

make_work_dir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quilla-packaging-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# wait_until SECONDS COMMAND...: true as soon as COMMAND succeeds, false when it has not
# within SECONDS.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
