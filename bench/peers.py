"""Playing side by side with the players a Linux user would pick instead.

Every player plays the same song through the same SoundFont at 44.1 kHz to one private PulseAudio
server whose null sink paces them all in real time; each is measured as a whole process (CPU
seconds of user and system time per second of song, peak resident memory), in paired rounds:
round after round every player once, so a drift of the machine hits them all alike. Medians and
the spread (min..max) are reported. Players that are not installed are skipped with a message.

  python3 bench/peers.py BUILD_FOLDER [--rounds N] [--seconds S] [--capture]   (alone, or from bench/run)

--capture compares the program with vorla-cli on the capture devices instead: the program's
own work while playing, without a synth.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
import make_examples as mx  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def dense_song(seconds, every=1, bpm=120):
    """16 channels of 32nd notes (256 notes a second at 120 beats a minute); every=10 keeps
    one note in ten (the light song)."""
    q = 480
    tracks = [mx.Track() for _ in range(17)]
    tracks[0].meta(0, 0x51, mx.tempo_bytes(bpm))
    quarters = seconds * bpm // 60
    for ch in range(16):
        track = tracks[ch + 1]
        track.add(0, [0xC0 | ch, (ch * 8) % 128])
        step = q // 8
        for i in range(quarters * 8):
            if i % every == 0:
                track.note(i * step, step - 10, ch, 36 + (i * 7 + ch * 5) % 60, 60 + (i + ch) % 60)
        track.add(quarters * q, [0xB0 | ch, 123, 0])
    return mx.smf(tracks, q)


def soundfont():
    path = "/usr/share/sounds/sf2/TimGM6mb.sf2"
    return os.path.realpath(path) if os.path.exists(path) else None


class Pulse:
    """A private PulseAudio server with one null sink, in its own folder."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "native")
        runtime = os.path.join(folder, "pulse-run")
        home = os.path.join(folder, "pulse-home")
        for d in (runtime, home):
            os.makedirs(d, mode=0o700, exist_ok=True)
        env = dict(os.environ, PULSE_RUNTIME_PATH=runtime, HOME=home)
        env.pop("PULSE_SERVER", None)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "--load=module-null-sink sink_name=bench",
             "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.process.poll() is None:
            if subprocess.run(["pactl", "-s", "unix:" + self.socket, "info"], capture_output=True).returncode == 0:
                return
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("the PulseAudio server did not start")

    def server(self):
        return "unix:" + self.socket

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def session_processes(session, name):
    """(pid, CPU seconds of user and system time) of the running processes called name in the
    session."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                text = f.read()
        except OSError:
            continue
        comm = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        # after the name: state ppid pgrp session ... utime stime are fields 14 and 15
        if int(fields[3]) == session and comm == name:
            found.append((int(entry), (int(fields[11]) + int(fields[12])) / CLOCK_TICKS))
    return found


def end_session(child):
    """Ends a child started in a session of its own, with everything it started: what is left of
    its process group 2 s after it ended (a player still closing once its X server went) is
    killed."""
    if child.poll() is None:
        os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
    deadline = time.monotonic() + 2
    try:
        while time.monotonic() < deadline:
            os.killpg(child.pid, 0)
            time.sleep(0.05)
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def until_exit_name(command):
    """The program's process name: the first argument that is a path to vorla95."""
    return next((os.path.basename(a) for a in command if os.path.basename(a) == "vorla95"), "")


def run_player(command, env, seconds, until_exit=True):
    """(CPU seconds, peak KiB) of one run. until_exit: the player ends by itself at the song's
    end; otherwise it is a process of that name started by the command (the program under
    xvfb-run), measured at the song's end and then terminated."""
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    start = time.monotonic()
    deadline = start + seconds * 3 + 30
    peak = 0
    cpu = None
    while True:
        if until_exit:
            peak = max(peak, peak_kib(child.pid))
        else:
            for pid, _ in session_processes(child.pid, until_exit_name(command)):
                peak = max(peak, peak_kib(pid))
        if not until_exit and time.monotonic() - start >= seconds + 3:
            cpu = sum(c for _, c in session_processes(child.pid, until_exit_name(command))) or None
            os.killpg(child.pid, signal.SIGTERM)
            _, status, usage = os.wait4(child.pid, 0)
            break
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            cpu = usage.ru_utime + usage.ru_stime
            peak = max(peak, usage.ru_maxrss)
            break
        if time.monotonic() > deadline:
            os.killpg(child.pid, signal.SIGKILL)
            os.wait4(child.pid, 0)
            return None, peak
        time.sleep(0.05)
    return cpu, peak


def players(build, scratch, sf2, server):
    """(name, command maker, environment, ends by itself) for every player found."""
    base = dict(os.environ, PULSE_SERVER=server)
    base.pop("DISPLAY", None)
    found = []
    skipped = []

    def own_env(name):
        home = os.path.join(scratch, "home-" + name)
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.makedirs(os.path.join(home, ".config", "PeltoSounds"), exist_ok=True)
        return home, dict(base, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"))

    cli = os.path.join(build, "tools", "cli", "vorla-cli")
    if os.access(cli, os.X_OK):
        home, env = own_env("cli")
        with open(os.path.join(home, ".config", "PeltoSounds", "Vorla - Vorla95 MIDI Player.ini"), "w") as f:
            f.write("[Settings]\nStartMargin=0\nEndMargin=0\n")
        env.update(VORLA_SOUNDFONT=sf2, VORLA_AUDIO_DRIVER="pulseaudio")
        found.append(("vorla-cli play", lambda song: [cli, "play", "--device", "Vorla Synth", song], env, True))
    else:
        skipped.append(("vorla-cli", "not built in " + build))

    program = os.path.join(build, "app", "shell", "program", "vorla95")
    xvfb = shutil.which("xvfb-run")
    if os.access(program, os.X_OK) and xvfb:
        home, env = own_env("program")
        with open(os.path.join(home, ".config", "PeltoSounds", "Vorla - Vorla95 MIDI Player.ini"), "w") as f:
            f.write("[Settings]\nStartMargin=0\nEndMargin=0\n")
        env.update(VORLA_SOUNDFONT=sf2, VORLA_AUDIO_DRIVER="pulseaudio", VORLA_MAPPER_DEVICE="Vorla Synth")
        found.append(("vorla95, player open", lambda song: [xvfb, "-a", "-s", "-screen 0 1280x800x24", program,
                                                            "/S", "/M", song], env, False))
    else:
        skipped.append(("vorla95 program", "not built, or no xvfb-run"))

    audacious = shutil.which("audacious")
    if audacious:
        home, env = own_env("audacious")
        config = os.path.join(home, ".config", "audacious")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "config"), "w") as f:
            f.write("[amidiplug]\nfsyn_soundfont_file=%s\nfsyn_synth_samplerate=44100\n" % sf2)
        found.append(("audacious -H", lambda song: [audacious, "-H", "-q", song], env, True))
    else:
        skipped.append(("audacious", "not installed (scripts/bootstrap --bench)"))

    fluidsynth = shutil.which("fluidsynth")
    if fluidsynth:
        _, env = own_env("fluidsynth")
        found.append(("fluidsynth -ni", lambda song: [fluidsynth, "-ni", "-a", "pulseaudio", "-r", "44100",
                                                      "-g", "0.3", sf2, song], env, True))
    else:
        skipped.append(("fluidsynth", "not installed (scripts/bootstrap --bench)"))

    timidity = shutil.which("timidity")
    if timidity:
        home, env = own_env("timidity")
        with open(os.path.join(home, ".libao"), "w") as f:
            f.write("default_driver=pulse\n")
        found.append(("timidity", lambda song: [timidity, "-OO", "-s", "44100", "-x", "soundfont " + sf2,
                                                song], env, True))
    else:
        skipped.append(("timidity", "not installed (scripts/bootstrap --bench)"))
    return found, skipped


def capture_compare(build, rounds=3, seconds=60, report=print):
    """The program's own work while playing, without a synth: vorla-cli play and the program
    with its player open, both on the capture devices (VORLA_MIDI_CAPTURE), the dense song.
    Rows (what, CPU-s per song-second median/min/max, peak MiB median) and skips."""
    scratch = tempfile.mkdtemp(prefix="vorla-capture-")
    rows = []
    try:
        found, skipped = players(build, scratch, soundfont() or "", "unix:" + os.path.join(scratch, "none"))
        found = [p for p in found if p[0].startswith("vorla")]
        song = os.path.join(scratch, "dense.mid")
        with open(song, "wb") as f:
            f.write(dense_song(seconds))
        capture = os.path.join(scratch, "capture")
        os.makedirs(capture)
        results = {}
        for n in range(rounds):
            for name, command, env, ends in found:
                env = dict(env, VORLA_MIDI_CAPTURE=capture)
                env.pop("VORLA_MAPPER_DEVICE", None)
                for log in os.listdir(capture):
                    os.remove(os.path.join(capture, log))
                made = command(song)
                if "--device" in made:  # the capture devices stand in for every device
                    at = made.index("--device")
                    del made[at:at + 2]
                cpu, peak = run_player(made, env, seconds, ends)
                if cpu is None:
                    continue
                results.setdefault(name, []).append((cpu / seconds, peak / 1024))
                report("round %d capture %-22s %.4f CPU-s/s %.1f MiB" % (n + 1, name, cpu / seconds, peak / 1024))
        for name, values in results.items():
            cpu = [v[0] for v in values]
            rows.append((name, statistics.median(cpu), min(cpu), max(cpu), statistics.median([v[1] for v in values])))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return rows, skipped


def compare(build, rounds=5, seconds=60, report=print):
    """Rows (song, player, CPU-s per song-second median/min/max, peak MiB median) and skips."""
    skipped = []
    sf2 = soundfont()
    if not sf2:
        return [], [("players side by side", "no TimGM6mb SoundFont (timgm6mb-soundfont)")]
    if not shutil.which("pulseaudio") or not shutil.which("pactl"):
        return [], [("players side by side", "no PulseAudio server (scripts/bootstrap --bench)")]
    scratch = tempfile.mkdtemp(prefix="vorla-peers-")
    rows = []
    pulse = None
    try:
        pulse = Pulse(scratch)
        found, skipped = players(build, scratch, sf2, pulse.server())
        songs = []
        for label, every in (("dense", 1), ("light", 10)):
            path = os.path.join(scratch, "%s.mid" % label)
            with open(path, "wb") as f:
                f.write(dense_song(seconds, every))
            songs.append((label, path))
        results = {}
        for n in range(rounds):
            for label, song in songs:
                for name, command, env, ends in found:
                    cpu, peak = run_player(command(song), env, seconds, ends)
                    if cpu is None:
                        continue
                    results.setdefault((label, name), []).append((cpu / seconds, peak / 1024))
                    report("round %d %s %-22s %.4f CPU-s/s %.1f MiB" % (n + 1, label, name, cpu / seconds,
                                                                        peak / 1024))
        for (label, name), values in results.items():
            cpu = [v[0] for v in values]
            rss = [v[1] for v in values]
            rows.append((label, name, statistics.median(cpu), min(cpu), max(cpu), statistics.median(rss)))
    finally:
        if pulse:
            pulse.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    return rows, skipped


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args[0] if args and not args[0].startswith("-") else "build-bench")
    rounds = int(args[args.index("--rounds") + 1]) if "--rounds" in args else 5
    seconds = int(args[args.index("--seconds") + 1]) if "--seconds" in args else 60
    if "--capture" in args:
        rows, skipped = capture_compare(build, rounds, seconds, report=lambda line: print(line, file=sys.stderr))
        print("%-22s %s" % ("capture devices", "CPU-s per song-second median (min..max), peak RSS"))
        for name, median, low, high, rss in rows:
            print("%-22s %.4f (%.4f..%.4f)  %.1f MiB" % (name, median, low, high, rss))
        for what, why in skipped:
            print("skipped: %s: %s" % (what, why))
        return
    rows, skipped = compare(build, rounds, seconds, report=lambda line: print(line, file=sys.stderr))
    print("%-6s %-22s %s" % ("song", "player", "CPU-s per song-second median (min..max), peak RSS"))
    for label, name, median, low, high, rss in sorted(rows):
        print("%-6s %-22s %.4f (%.4f..%.4f)  %.1f MiB" % (label, name, median, low, high, rss))
    for what, why in skipped:
        print("skipped: %s: %s" % (what, why))


if __name__ == "__main__":
    main()
