# Stopping background children of a bash script without signalling a PID that is no longer
# theirs. Sourced by ./test; tools/stop-children-test checks it.
#
# A child counts as running while this shell's job table lists it so. Once the shell has reaped
# a child its PID is free and may belong to another process (pid_max can be as low as 32768), so
# such a PID is never signalled. A child that has ended but is not reaped yet still holds its PID,
# so signalling it then reaches nothing else.

# The grace a child has after SIGTERM before it gets SIGKILL, in steps of 0.05 s (5 s).
stop_children_grace_steps=${stop_children_grace_steps:-100}

# Whether background child PID still runs.
child_running() {
  local pid
  for pid in $(jobs -rp); do
    [[ $pid == "$1" ]] && return 0
  done
  return 1
}

# SIGTERM to each child PID... that still runs.
term_children() {
  local pid
  for pid in "$@"; do
    if child_running "$pid"; then kill -TERM "$pid" 2>/dev/null || true; fi
  done
}

# Waits for each child PID... to end, SIGKILL to one that still runs after its grace, then reaps
# it with wait.
reap_children() {
  local pid step
  for pid in "$@"; do
    for ((step = 0; step < stop_children_grace_steps; ++step)); do
      child_running "$pid" || break
      sleep 0.05
    done
    if child_running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
  done
}
