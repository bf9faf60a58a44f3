#!/usr/bin/env bash
# Measures a real-time run's CPU share under Xvfb: user plus system time of the act program
# (and its threads) over its wall time, and the X server's time over the same stretch (it
# copies the window's pixels out). Goal: at most 2% of one core for the two together.
# Usage: bench/platform/cpu_under_xvfb.sh [program] [VAR=value ...]
#        default program: build/show/kiv1.dat; e.g. ... build/show/kiv1.dat KIV_SCALE=1
#        KIV_BENCH_SECONDS=N ends the run after N seconds with F11 (xdotool), as a viewer would.
# The program also reports its presentation counts, the window pixels sent per picture (and how
# many of them were painted anew, in how many rectangles), the timer interrupts, the main flow's
# wake-ups and event polls a second, and the CPU time of painting, of each thread and of the
# process (KIV_SDL_STATS=1). A run whose timer interrupts came at half the usual rate (36 a
# second instead of 74) drew half the pictures.
# The act's pace follows the timer calibration at start-up, which reads the counter at two
# retrace edges: on a loaded machine a late wake-up can make it measure 71 or more frames a
# second instead of 70, and an effect at 70 updates a second then updates on every second
# tick, drawing half the pictures. Compare runs that sent about the same number of pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="${1:-$root/build/show/kiv1.dat}"
[ -e "$program" ] && program="$(realpath "$program")"
shift || true
if [ ! -x "$program" ]; then
  echo "no program at $program: build the show first" >&2
  exit 1
fi
cd "$(dirname "$program")"
exec xvfb-run -a -s "-screen 0 1280x1024x24" env KIV_VIDEO=sdl KIV_SDL_STATS=1 "$@" \
  python3 - "$program" "${KIV_BENCH_SECONDS:-0}" <<'PY'
import os, subprocess, sys, time
program, seconds = sys.argv[1], float(sys.argv[2])
tick = os.sysconf("SC_CLK_TCK")

def x_server():
    """The Xvfb process serving $DISPLAY (xvfb-run started it), or None."""
    display = os.environ.get("DISPLAY", "")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            args = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"Xvfb" and display.encode() in args:
            return int(pid)
    return None

def cpu_seconds(pid):
    if pid is None:
        return 0.0
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

server = x_server()
server_start = cpu_seconds(server)
start = time.monotonic()
pid = os.spawnv(os.P_NOWAIT, program, [program])
done, status, usage = 0, 0, None
while seconds > 0 and not done and time.monotonic() - start < seconds:
    time.sleep(0.1)
    done, status, usage = os.wait4(pid, os.WNOHANG)
if not done:
    if seconds > 0:
        subprocess.run(["xdotool", "key", "F11"], check=False)
    _, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - start
server_cpu = cpu_seconds(server) - server_start
cpu = usage.ru_utime + usage.ru_stime
share = lambda t: 100.0 * t / wall if wall > 0 else 0.0
print(f"wall {wall:.2f} s, process cpu {cpu:.2f} s (user {usage.ru_utime:.2f}, system {usage.ru_stime:.2f}): "
      f"{share(cpu):.2f}% of one core; X server {server_cpu:.2f} s: {share(server_cpu):.2f}%"
      f"{'' if server else ' (not found)'}; together {share(cpu + server_cpu):.2f}% (goal: at most 2%); "
      f"exit status {os.waitstatus_to_exitcode(status)}")
PY
