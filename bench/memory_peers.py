"""Idle memory with a long list, side by side with audacious.

The program and audacious each start under their own Xvfb screen with the same N songs (small
SMF files that exist on disk, so a player that reads its songs finds them): the program with a
list file of them loaded at start, audacious with an .m3u of them enqueued in its window. Once
the process's resident memory has settled (no change of more than 0.25 MiB for 4 s) its VmRSS is
read from /proc. Players that are not installed are skipped with a message.

  python3 bench/memory_peers.py BUILD_FOLDER [--songs 1,10000,100000]   (alone, or from bench/run)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
import make_examples as mx  # noqa: E402
from peers import end_session, session_processes  # noqa: E402

SETTLE_SECONDS = 4.0
SETTLE_KIB = 256
LIMIT_SECONDS = 240


def small_song(number):
    """A one-track song of a few notes whose track name is its title."""
    track = mx.Track()
    track.meta(0, 0x03, ("Song number %d" % number).encode())
    track.meta(0, 0x51, mx.tempo_bytes(120))
    for i in range(4):
        track.note(i * 480, 400, 0, 60 + i, 90)
    return mx.smf([track], 480, fmt=0)


def write_songs(folder, n):
    """n songs, 100 to a folder; their paths."""
    paths = []
    for i in range(n):
        sub = os.path.join(folder, "collection", str(i // 100))
        if i % 100 == 0:
            os.makedirs(sub, exist_ok=True)
        path = os.path.join(sub, "SONG%d.MID" % i)
        with open(path, "wb") as f:
            f.write(small_song(i))
        paths.append(path)
    return paths


def write_list_file(path, songs):
    """The program's list file: every song with its title, mode and a known length (so nothing
    is probed in the background while idle)."""
    lines = ["VORLA_FILE_LIST 3.1", "WIN32", "FTMIV"]
    for i, song in enumerate(songs):
        lines += [song, "Song number %d" % i, "General MIDI", "0:02", "100"]
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())


def write_m3u(path, songs):
    with open(path, "w") as f:
        f.write("#EXTM3U\n")
        for song in songs:
            f.write(song + "\n")


def session_pids(session, name):
    return [pid for pid, _ in session_processes(session, name)]


def resident_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def settled_rss(command, env, name):
    """VmRSS (KiB) of the process called name once it has settled, or None."""
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    start = time.monotonic()
    samples = []
    result = None
    try:
        while time.monotonic() - start < LIMIT_SECONDS and child.poll() is None:
            time.sleep(0.25)
            pids = session_pids(child.pid, name)
            if not pids:
                continue
            now = time.monotonic()
            samples.append((now, sum(resident_kib(p) for p in pids)))
            recent = [kib for t, kib in samples if t >= now - SETTLE_SECONDS]
            if samples[0][0] <= now - SETTLE_SECONDS and max(recent) - min(recent) <= SETTLE_KIB:
                result = samples[-1][1]
                break
    finally:
        end_session(child)
    return result


def own_home(scratch, label):
    home = os.path.join(scratch, "home-" + label)
    if os.path.exists(home):
        shutil.rmtree(home)
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(config, "PeltoSounds"))
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config)
    for key in ("DISPLAY", "PULSE_SERVER", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    return home, env


def compare(build, counts=(1, 10000, 100000), report=print):
    """Rows (player, songs, idle MiB) and skips."""
    skipped = []
    xvfb = shutil.which("xvfb-run")
    if not xvfb:
        return [], [("idle memory side by side", "no xvfb-run (xvfb)")]
    screen = [xvfb, "-a", "-s", "-screen 0 1280x800x24"]
    program = os.path.join(build, "app", "shell", "program", "vorla95")
    audacious = shutil.which("audacious")
    if not os.access(program, os.X_OK):
        skipped.append(("vorla95 idle memory", "not built in " + build))
        program = None
    if not audacious:
        skipped.append(("audacious idle memory", "not installed (scripts/bootstrap --bench)"))
    rows = []
    scratch = tempfile.mkdtemp(prefix="vorla-memory-")
    try:
        for n in counts:
            folder = os.path.join(scratch, "songs-%d" % n)
            songs = write_songs(folder, n)
            if program:
                home, env = own_home(scratch, "program")
                listed = os.path.join(folder, "songs.mls")
                write_list_file(listed, songs)
                with open(os.path.join(home, ".config", "PeltoSounds", "Vorla - Vorla95 MIDI Player.ini"), "w") as f:
                    f.write("[Settings]\n[Selected%%20Files]\nFilename=%s\n" % listed)
                kib = settled_rss(screen + [program], env, "vorla95")
                if kib:
                    rows.append(("vorla95, list open", n, kib / 1024))
                    report("%-28s %6d songs %.1f MiB" % ("vorla95, list open", n, kib / 1024))
                else:
                    skipped.append(("vorla95 with %d songs" % n, "did not settle"))
            if audacious:
                m3u = os.path.join(folder, "songs.m3u")
                write_m3u(m3u, songs)
                # Both of its interfaces: GTK (its default) and Qt (the toolkit the program uses).
                for mode, label in (("-G", "audacious -G, playlist open"), ("-Q", "audacious -Q, playlist open")):
                    home, env = own_home(scratch, "audacious")
                    kib = settled_rss(screen + [audacious, mode, "-E", m3u], env, "audacious")
                    if kib:
                        rows.append((label, n, kib / 1024))
                        report("%-28s %6d songs %.1f MiB" % (label, n, kib / 1024))
                    else:
                        skipped.append(("%s with %d songs" % (label, n), "did not settle"))
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return rows, skipped


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args[0] if args and not args[0].startswith("-") else "build-bench")
    counts = (1, 10000, 100000)
    if "--songs" in args:
        counts = tuple(int(c) for c in args[args.index("--songs") + 1].split(","))
    rows, skipped = compare(build, counts, report=lambda line: print(line, file=sys.stderr))
    print("%-26s %8s  %s" % ("player", "songs", "idle RSS"))
    for name, n, mib in rows:
        print("%-26s %8d  %.1f MiB" % (name, n, mib))
    for what, why in skipped:
        print("skipped: %s: %s" % (what, why))


if __name__ == "__main__":
    main()
