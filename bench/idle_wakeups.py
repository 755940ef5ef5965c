"""The program's wake-ups while nothing plays: started with an empty list (the file list shown),
and with its player open (/M), under Xvfb; every thread's context switches (voluntary and
involuntary) counted over a window after start-up, per second. With dbus-run-session the same
again on a private session bus, where the desktop remote (MPRIS) is registered.

  python3 bench/idle_wakeups.py BUILD_FOLDER [--window S]   (alone, or from bench/run)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peers  # noqa: E402


def switches(pid):
    """Context switches of every thread of the process so far, None once it is gone."""
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
    except OSError:
        return None
    return total


def one_run(program, env, args, bus, settle, window):
    command = [shutil.which("xvfb-run"), "-a", "-s", "-screen 0 1280x800x24", program] + args
    if bus:
        command = [shutil.which("dbus-run-session"), "--"] + command
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(settle)
        found = peers.session_processes(child.pid, "vorla95")
        if not found:
            return None
        pid = found[0][0]
        first = switches(pid)
        time.sleep(window)
        last = switches(pid)
        if first is None or last is None:
            return None
        return (last - first) / window
    finally:
        os.killpg(child.pid, signal.SIGTERM)
        child.wait()


def measure(build, window=10, settle=6, report=print):
    """Rows (what, wake-ups per second) and skips."""
    program = os.path.join(build, "app", "shell", "program", "vorla95")
    if not os.access(program, os.X_OK) or not shutil.which("xvfb-run"):
        return [], [("idle wake-ups", "the program is not built, or no xvfb-run")]
    rows, skipped = [], []
    scratch = tempfile.mkdtemp(prefix="vorla-idle-")
    try:
        home = os.path.join(scratch, "home")
        runtime = os.path.join(home, "run")
        config = os.path.join(home, ".config", "PeltoSounds")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(config)
        with open(os.path.join(config, "Vorla - Vorla95 MIDI Player.ini"), "w") as f:
            f.write("[Settings]\nStartMargin=0\nEndMargin=0\n")
        capture = os.path.join(scratch, "capture")
        os.makedirs(capture)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   VORLA_MIDI_CAPTURE=capture)
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(key, None)
        buses = [False] + ([True] if shutil.which("dbus-run-session") else [])
        if len(buses) == 1:
            skipped.append(("idle wake-ups on a session bus", "no dbus-run-session"))
        for bus in buses:
            for label, args in (("file list", []), ("player open (/M)", ["/M"])):
                what = "idle program, %s%s" % (label, ", session bus" if bus else "")
                rate = one_run(program, env, args, bus, settle, window)
                if rate is None:
                    skipped.append((what, "the program did not start"))
                    continue
                report("%-40s %.1f wake-ups/s" % (what, rate))
                rows.append((what, rate))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return rows, skipped


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args[0] if args and not args[0].startswith("-") else "build-bench")
    window = float(args[args.index("--window") + 1]) if "--window" in args else 10
    rows, skipped = measure(build, window, report=lambda line: print(line, file=sys.stderr))
    print("%-40s %s" % ("", "wake-ups per second (every thread, %g s)" % window))
    for what, rate in rows:
        print("%-40s %.1f" % (what, rate))
    for what, why in skipped:
        print("skipped: %s: %s" % (what, why))


if __name__ == "__main__":
    main()
