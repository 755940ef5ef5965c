"""How evenly the built-in synth plays notes sent at steady intervals, through the real audio path.

vorla-cli plays a song of woodblock notes 30 ms apart (ticks of 1 ms) through the built-in synth
to a private PulseAudio server with a null sink; parec records the sink's monitor, and the note
onsets are found in the recording. The intervals between onsets show the timing as a listener
hears it: with events applied only at buffer starts they come out on the buffer grid.

  python3 bench/synth_timing.py BUILD_FOLDER [--period FRAMES[xCOUNT]] [--notes N] [--gap MS]

--period is passed as VORLA_AUDIO_PERIOD. Prints the interval median, spread and the worst
deviation from the gap, and the number of onsets found against the notes played.
"""
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
import make_examples as mx  # noqa: E402
import peers  # noqa: E402

RATE = 44100


def woodblock_song(notes, gap_ms):
    """A format-0 song at one tick a millisecond (500 ticks a quarter at 120 bpm): reverb and
    chorus off, a woodblock note (10 ms long) every gap_ms ticks after half a second."""
    track = mx.Track()
    track.meta(0, 0x51, mx.tempo_bytes(120))
    track.add(0, [0xC0, 115])
    track.add(0, [0xB0, 91, 0])
    track.add(0, [0xB0, 93, 0])
    for i in range(notes):
        track.note(500 + i * gap_ms, 10, 0, 60, 110)
    track.add(500 + notes * gap_ms + 500, [0xB0, 123, 0])
    return mx.smf([track], 500, fmt=0)


def onsets(samples):
    """Frames where notes start: the first 32-frame hop whose peak jumps above twice the peak of
    the hops 1.5 to 8 ms before it, at least 15 ms apart (as the synth timing test finds them)."""
    hop = 32
    peaks = []
    for at in range(0, len(samples) // 2 - hop, hop):
        chunk = samples[2 * at:2 * (at + hop)]
        peaks.append(max(abs(v) for v in chunk) / 32768.0)
    found = []
    for k in range(6, len(peaks)):
        before = max(peaks[k - 6:k - 1])
        frame = k * hop
        if peaks[k] > 0.01 and peaks[k] > 2 * before + 0.002 and (not found or frame - found[-1] > RATE * 0.015):
            found.append(frame)
    return found


def measure(build, period=None, notes=40, gap=30):
    """(onsets found, intervals in ms) of one play, or (None, why) when it cannot run."""
    cli = os.path.join(build, "tools", "cli", "vorla-cli")
    sf2 = peers.soundfont()
    for what, ok in (("vorla-cli is not built in " + build, os.access(cli, os.X_OK)),
                     ("no TimGM6mb SoundFont (timgm6mb-soundfont)", sf2),
                     ("no PulseAudio server (scripts/bootstrap --bench)",
                      shutil.which("pulseaudio") and shutil.which("parec") and shutil.which("pacat"))):
        if not ok:
            return None, what
    scratch = tempfile.mkdtemp(prefix="vorla-timing-")
    pulse = None
    try:
        pulse = peers.Pulse(scratch)
        song = os.path.join(scratch, "woodblock.mid")
        with open(song, "wb") as f:
            f.write(woodblock_song(notes, gap))
        home = os.path.join(scratch, "home")
        os.makedirs(os.path.join(home, ".config", "PeltoSounds"))
        with open(os.path.join(home, ".config", "PeltoSounds", "Vorla - Vorla95 MIDI Player.ini"), "w") as f:
            f.write("[Settings]\nStartMargin=0\nEndMargin=0\n")
        env = dict(os.environ, PULSE_SERVER=pulse.server(), HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   VORLA_SOUNDFONT=sf2, VORLA_AUDIO_DRIVER="pulseaudio")
        env.pop("VORLA_AUDIO_PERIOD", None)
        if period:
            env["VORLA_AUDIO_PERIOD"] = period
        raw = os.path.join(scratch, "monitor.raw")
        # A stream of silence keeps the sink running: an idle null sink's monitor records nothing.
        keep = subprocess.Popen(["pacat", "-s", pulse.server(), "-d", "bench", "--format=s16le", "--rate=%d" % RATE,
                                 "--channels=2", "/dev/zero"], stderr=subprocess.DEVNULL)
        with open(raw, "wb") as out:
            recorder = subprocess.Popen(["parec", "-s", pulse.server(), "-d", "bench.monitor", "--format=s16le",
                                         "--rate=%d" % RATE, "--channels=2", "--latency-msec=50"], stdout=out,
                                        stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10  # parec takes a while before it records
            while os.path.getsize(raw) == 0 and time.monotonic() < deadline:
                time.sleep(0.05)
            played = subprocess.run([cli, "play", "--device", "Vorla Synth", song], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            time.sleep(1.0)
            recorder.send_signal(signal.SIGINT)  # parec writes out what it holds
            recorder.wait()
        keep.terminate()
        keep.wait()
        if played.returncode != 0:
            return None, "vorla-cli play failed: " + played.stderr.strip()[-200:]
        with open(raw, "rb") as f:
            data = f.read()
        samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
        found = onsets(samples)
        return len(found), [1000.0 * (b - a) / RATE for a, b in zip(found, found[1:])]
    finally:
        if pulse:
            pulse.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args[0] if args and not args[0].startswith("-") else "build-rel")
    period = args[args.index("--period") + 1] if "--period" in args else None
    notes = int(args[args.index("--notes") + 1]) if "--notes" in args else 40
    gap = int(args[args.index("--gap") + 1]) if "--gap" in args else 30
    found, intervals = measure(build, period, notes, gap)
    if found is None:
        print("skipped: " + intervals)
        return 0
    print("period %s: %d onsets for %d notes" % (period or "default", found, notes))
    if intervals:
        print("intervals ms: median %.1f, %.1f..%.1f, worst deviation from %d ms: %.1f" %
              (statistics.median(intervals), min(intervals), max(intervals), gap,
               max(abs(i - gap) for i in intervals)))
        print("  " + " ".join("%.1f" % i for i in intervals))
    return 0


if __name__ == "__main__":
    sys.exit(main())
