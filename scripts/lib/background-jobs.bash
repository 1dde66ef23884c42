# The background jobs of a script: a line one of them writes, awaited, and every one of them ended at exit.
# Sourced by scripts that start a service; they set their exit path with background_exit_trap.

# background_exit_trap COMMAND: runs COMMAND, which calls background_stop, when the script exits, and on a
# Ctrl-C or SIGTERM, after which the script ends by that signal. A second Ctrl-C that comes before
# background_stop ignores it runs COMMAND again rather than cutting it short.
background_exit_trap() {
  # shellcheck disable=SC2064  # COMMAND is named now
  trap "$1" EXIT
  # shellcheck disable=SC2064
  trap "$1; trap - EXIT INT; kill -s INT \$\$; exit 130" INT
  # shellcheck disable=SC2064
  trap "$1; trap - EXIT TERM; kill -s TERM \$\$; exit 143" TERM
}

# background_await_line FILE PREFIX PID [SECONDS]: prints the rest of the first whole line of FILE that starts
# with PREFIX once the job PID has written it. FILE may not exist yet (the job's redirect may not have made
# it). Fails, showing FILE on standard error, when the job ends without the line or after SECONDS (10).
background_await_line() {
  local file="$1" prefix="$2" pid="$3" seconds="${4:-10}" line alive
  local deadline=$((SECONDS + seconds))
  while :; do
    alive=""
    kill -0 "$pid" 2>/dev/null && alive=yes  # asked before the file is read: a line written before the end counts
    if [[ -f "$file" ]]; then
      while IFS= read -r line; do
        [[ "$line" == "$prefix"* ]] && { printf '%s\n' "${line#"$prefix"}"; return 0; }
      done <"$file"
    fi
    if [[ -z "$alive" ]] || ((SECONDS >= deadline)); then
      [[ -n "$alive" ]] && echo "no line \"$prefix\" in $file after $seconds s" >&2
      cat "$file" >&2 2>/dev/null || true
      return 1
    fi
    sleep 0.05
  done
}

# background_run COMMAND [ARGS...]: runs COMMAND as a job of this shell and waits for it; its status. A script
# takes a SIGTERM only once the command it runs in the foreground has ended, while a wait for a job ends on it at
# once, and the exit path then ends this job with the others. The job's standard input is /dev/null.
background_run() {
  "$@" &
  wait "$!"
}

# Ends every background job of this shell that still runs, in a bounded time: SIGTERM, SIGTERM again after a
# second (one that arrives while bash is still starting the job is lost in bash's own handler), SIGKILL
# after another, then reaps them. The second is read on the clock, not counted in polls: on a busy machine
# each poll (a subshell and a sleep) takes many times its 20 ms. Meant for the exit: from here on the
# script ignores Ctrl-C and SIGTERM.
background_stop() {
  trap '' INT TERM
  local all signal deadline
  all="$(jobs -p)"
  for signal in TERM TERM KILL; do
    [[ -n "$(jobs -rp)" ]] || break
    # shellcheck disable=SC2046  # one job id a word
    kill -s "$signal" $(jobs -rp) 2>/dev/null || true
    deadline=$((${EPOCHREALTIME//[!0-9]/} + 1000000))  # in microseconds; the decimal sign follows the locale
    while [[ -n "$(jobs -rp)" ]] && ((${EPOCHREALTIME//[!0-9]/} < deadline)); do
      sleep 0.02
    done
  done
  # shellcheck disable=SC2086
  wait $all 2>/dev/null || true
}
