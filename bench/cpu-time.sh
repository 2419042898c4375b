# shellcheck shell=bash
# CPU time of running processes for the benchmarks, sourced by them: `perf stat -e task-clock`
# (a microsecond's resolution) where perf may watch them, otherwise the run time the kernel
# keeps for each of their threads (nanoseconds; a thread that ends meanwhile takes its share
# along). Never the clock ticks of /proc/PID/stat, a hundredth of a second each.

# Picks the source: WORK is a scratch directory, PID a process of ours to try perf on. Sets
# cpu_time_source to its name. KOLIBRI_BENCH_CPU=threads takes the threads' run time anyway.
cpu_time_setup() {
  cpu_time_work="$1"
  cpu_time_perf=0
  if [ "${KOLIBRI_BENCH_CPU:-}" != threads ] && command -v perf >/dev/null &&
    perf stat -x, -e task-clock -p "$2" -- sleep 0.01 >/dev/null 2>&1; then
    cpu_time_perf=1
  fi
  if [ "$cpu_time_perf" = 1 ]; then
    cpu_time_source="perf stat"
  else
    cpu_time_source="the threads' run time"
  fi
}

# The milliseconds of CPU that each process given spends over the next SECONDS, one line each
# ("-" where it could not be read), all over the same stretch.
cpu_ms() {
  local seconds="$1" pid i watchers=()
  shift
  if [ "$cpu_time_perf" = 1 ]; then
    i=0
    for pid in "$@"; do
      perf stat -x, -e task-clock -p "$pid" -o "$cpu_time_work/perf.$i" -- sleep "$seconds" \
        >/dev/null 2>&1 &
      watchers+=($!)
      i=$((i + 1))
    done
    wait "${watchers[@]}"
    for ((i = 0; i < $#; i++)); do
      # A process that never ran in the stretch is "<not counted>".
      awk -F, '$3 == "task-clock" { print ($1 ~ /^[0-9.]+$/ ? $1 : 0); found = 1 }
               END { if (!found) print "-" }' "$cpu_time_work/perf.$i"
    done
    return
  fi
  local before=()
  for pid in "$@"; do before+=("$(cpu_time_threads "$pid")"); done
  sleep "$seconds"
  i=0
  for pid in "$@"; do
    awk -v a="${before[$i]}" -v b="$(cpu_time_threads "$pid")" \
      'BEGIN { if (a == "" || b == "") print "-"; else printf "%.3f\n", (b - a) / 1e6 }'
    i=$((i + 1))
  done
}

# The nanoseconds the threads of PID have run, summed.
cpu_time_threads() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1; n++ } END { if (n) printf "%.0f", s }'
}
