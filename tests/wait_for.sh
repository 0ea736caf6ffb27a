# Waiting in a shell script with limits that hold on a loaded machine; sourced.
#   wait_for SECONDS COMMAND...: runs COMMAND every 0.05 s until it succeeds (status 0) or SECONDS
#   have passed (status 1).
# What a loaded two-core machine may take for a program to start and answer.
start_limit=120

wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}
