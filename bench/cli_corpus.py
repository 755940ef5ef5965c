"""Generated songs for the benchmarks (bench/run writes them into a scratch folder):

  titles/   10,000 small Standard MIDI Files (format 1, a title in track 0, a few notes)
  large/    8 files of about 1 MB each (format 1, 16 dense tracks, tempo changes)
  dense.mid one minute on all 16 channels, several thousand notes per channel
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import make_examples as mx  # noqa: E402

TITLE_FILES = 10_000
LARGE_FILES = 8


def small_song(rng, index):
    q = 480
    conductor, melody, bass = mx.Track(), mx.Track(), mx.Track()
    if index % 3 == 0:
        conductor.sysex(0, mx.GS_RESET)
    conductor.meta(0, 0x03, ("Song %05d タイトル" % index).encode("cp932"))
    conductor.meta(0, 0x51, mx.tempo_bytes(rng.randint(80, 160)))
    for i in range(rng.randint(20, 60)):
        melody.note(i * q // 2, q // 2 - 10, 0, rng.randint(60, 84), rng.randint(60, 120))
        if i % 2 == 0:
            bass.note(i * q // 2, q, 1, rng.randint(36, 48), 100)
    return mx.smf([conductor, melody, bass], q)


def large_song(rng, target_bytes=1 << 20):
    q = 480
    tracks = [mx.Track() for _ in range(16)]
    for bar in range(0, 400):
        tracks[0].meta(bar * 4 * q, 0x51, mx.tempo_bytes(100 + bar % 60))
    per_track = target_bytes // 16 // 8  # a note is about 8 bytes (two events with deltas)
    for ch, track in enumerate(tracks):
        for i in range(per_track):
            track.note(i * q // 8, q // 8, ch, rng.randint(30, 100), rng.randint(40, 127))
    return mx.smf(tracks, q)


def dense_song(rng, seconds=60, bpm=120):
    q = 480
    tracks = [mx.Track() for _ in range(17)]
    tracks[0].meta(0, 0x03, b"Dense benchmark song")
    tracks[0].meta(0, 0x51, mx.tempo_bytes(bpm))
    quarters = seconds * bpm // 60
    for ch in range(16):
        track = tracks[ch + 1]
        track.add(0, [0xC0 | ch, (ch * 8) % 128])
        step = q // 8  # 32nd notes
        for i in range(quarters * 8):
            track.note(i * step, step - 10, ch, 36 + (i * 7 + ch * 5) % 60, 60 + (i + ch) % 60)
            if i % 16 == 0:
                track.add(i * step, [0xB0 | ch, 11, 64 + i % 64])
    return mx.smf(tracks, q)


def write(folder):
    rng = random.Random(95)
    os.makedirs(os.path.join(folder, "titles"), exist_ok=True)
    os.makedirs(os.path.join(folder, "large"), exist_ok=True)
    for i in range(TITLE_FILES):
        with open(os.path.join(folder, "titles", "song%05d.mid" % i), "wb") as f:
            f.write(small_song(rng, i))
    for i in range(LARGE_FILES):
        with open(os.path.join(folder, "large", "large%d.mid" % i), "wb") as f:
            f.write(large_song(rng))
    with open(os.path.join(folder, "dense.mid"), "wb") as f:
        f.write(dense_song(rng))


if __name__ == "__main__":
    write(sys.argv[1])
