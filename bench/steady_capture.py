"""The program's own work while a song plays, in steady state: vorla-cli play and the program
with its player open on the capture devices (VORLA_MIDI_CAPTURE), the dense song, each process's
CPU taken between two moments of the song (after start-up, before the end), so start-up and Qt's
first paint do not blur the figure. For the program also its GUI thread alone and the X server
(Xvfb) it draws through. Paired rounds, medians and the spread (min..max).

  python3 bench/steady_capture.py BUILD_FOLDER [BUILD_FOLDER...] [--rounds N] [--from S] [--window S]

With more than one build folder (a before and an after), each round runs the program of every
build in turn, so a drift of the machine hits them alike.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import shutil
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peers  # noqa: E402


def find_process(session, name):
    found = peers.session_processes(session, name)
    return found[0][0] if found else None


def run_time(pid, tid=None):
    """CPU seconds the scheduler counted (nanoseconds, unlike the 10 ms ticks of stat) of one
    thread, or of every thread of the process; None once it is gone."""
    try:
        tids = [tid] if tid else os.listdir("/proc/%d/task" % pid)
        total = 0
        for t in tids:
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError):
        return None


def sample(session, name):
    """(whole process, its main thread, Xvfb) CPU seconds now."""
    pid = find_process(session, name)
    if pid is None:
        return None
    xvfb = find_process(session, "Xvfb")
    return (run_time(pid), run_time(pid, pid), run_time(xvfb) if xvfb else None)


def run(command, env, name, start, window):
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    t0 = time.monotonic()
    result = None
    try:
        while time.monotonic() - t0 < start:
            time.sleep(0.05)
        first = sample(child.pid, name)
        while time.monotonic() - t0 < start + window:
            time.sleep(0.05)
        last = sample(child.pid, name)
        if first and last and None not in first[:2] and None not in last[:2]:
            result = tuple(None if a is None or b is None else (b - a) / window for a, b in zip(first, last))
    finally:
        os.killpg(child.pid, signal.SIGTERM)
        child.wait()
    return result


def main():
    args = sys.argv[1:]
    builds = []
    for a in args:
        if a.startswith("-"):
            break
        builds.append(os.path.abspath(a))
    builds = builds or [os.path.abspath("build-bench")]
    rounds = int(args[args.index("--rounds") + 1]) if "--rounds" in args else 3
    start = float(args[args.index("--from") + 1]) if "--from" in args else 5
    window = float(args[args.index("--window") + 1]) if "--window" in args else 30
    seconds = int(start + window + 5)
    scratch = tempfile.mkdtemp(prefix="vorla-steady-")
    results = {}
    try:
        found = []
        for build in builds:
            made, _ = peers.players(build, scratch, peers.soundfont() or "", "unix:" + os.path.join(scratch, "none"))
            tag = " (%s)" % os.path.basename(build) if len(builds) > 1 else ""
            # vorla-cli once: it is the same for every build
            found += [(p[0] + tag,) + tuple(p[1:]) for p in made
                      if p[0].startswith("vorla95") or (p[0].startswith("vorla-cli") and not found)]
        song = os.path.join(scratch, "dense.mid")
        with open(song, "wb") as f:
            f.write(peers.dense_song(seconds))
        capture = os.path.join(scratch, "capture")
        os.makedirs(capture)
        for n in range(rounds):
            for label, command, env, _ in found:
                env = dict(env, VORLA_MIDI_CAPTURE=capture)
                env.pop("VORLA_MAPPER_DEVICE", None)
                for log in os.listdir(capture):
                    os.remove(os.path.join(capture, log))
                made = command(song)
                if "--device" in made:
                    at = made.index("--device")
                    del made[at:at + 2]
                name = "vorla95" if label.startswith("vorla95") else "vorla-cli"
                got = run(made, env, name, start, window)
                if not got:
                    print("round %d %s: no figure" % (n + 1, label), file=sys.stderr)
                    continue
                results.setdefault(label, []).append(got)
                print("round %d %-34s process %.4f  main thread %.4f  Xvfb %s" % (
                    n + 1, label, got[0], got[1], "%.4f" % got[2] if got[2] is not None else "-"), file=sys.stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("steady state %gs..%gs, CPU-s per song-second median (min..max)" % (start, start + window))
    for label, values in results.items():
        cols = []
        for i, what in enumerate(("process", "main thread", "Xvfb")):
            v = [x[i] for x in values if x[i] is not None]
            if v:
                cols.append("%s %.4f (%.4f..%.4f)" % (what, statistics.median(v), min(v), max(v)))
        print("%-34s %s" % (label, "  ".join(cols)))


if __name__ == "__main__":
    main()
