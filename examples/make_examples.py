#!/usr/bin/env python3
"""Writes the demo songs of this folder.

  demo.mid  Standard MIDI File, format 1: a conductor track (GS reset, title, time signature,
            three tempo changes) and four instrument tracks; about 35 seconds.
  demo.rcp  Recomposer song: three tracks with loops (counts 2, 4 and the "0 means twice" form),
            a tempo change and a same-measure reference that replays an earlier measure.
  demo.g36  Recomposer song of the newer kind: an XG System On sent through the Yamaha
            registers, a bank select with the program, 16-bit steps, a loop, a tempo change
            and a same-measure reference; about 12 seconds.
  demo.lzh  LZH archive (made with the Debian lha tool) holding SONG.MID and DEMO.RCP.

Run it from anywhere: python3 examples/make_examples.py [OUTPUT_FOLDER]. The output is the same
on every run (the archive's time stamps are fixed), so the committed files can be checked.

The writers below are also used by the benchmarks to generate large songs.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


# ---- Standard MIDI File ------------------------------------------------------------------

def var_len(value):
    """A variable-length number, most significant group first."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    """Events at absolute ticks; written sorted by tick (stable) with delta times."""

    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def add(self, tick, data):
        self.events.append((tick, len(self.events), bytes(data)))

    def meta(self, tick, kind, data):
        self.add(tick, bytes([0xFF, kind]) + var_len(len(data)) + bytes(data))

    def sysex(self, tick, data):
        # data: the bytes after 0xF0, the closing 0xF7 included
        self.add(tick, bytes([0xF0]) + var_len(len(data)) + bytes(data))

    def note(self, tick, length, channel, key, velocity):
        self.add(tick, [0x90 | channel, key, velocity])
        self.add(tick + length, [0x80 | channel, key, 0x40])

    def chunk(self):
        body = bytearray()
        last = 0
        end = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += var_len(tick - last) + data
            last = tick
            end = max(end, tick)
        body += var_len(0) + bytes([0xFF, 0x2F, 0x00])
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def smf(tracks, division, fmt=1):
    return (b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
            + b"".join(t.chunk() for t in tracks))


def tempo_bytes(bpm):
    return struct.pack(">I", round(60_000_000 / bpm))[1:]


GS_RESET = bytes([0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7])


def demo_smf():
    """Format 1, 480 ticks per quarter, 16 bars of 4/4 with tempo changes."""
    q = 480
    bar = 4 * q
    conductor, melody, chords, bass, drums = (Track() for _ in range(5))
    # The reset comes before the title, so the title probe sees both.
    conductor.sysex(0, GS_RESET)
    conductor.meta(0, 0x03, "Vorla95 デモ曲 (SMF)".encode("cp932"))
    conductor.meta(0, 0x58, [4, 2, 24, 8])
    conductor.meta(0, 0x51, tempo_bytes(112))
    conductor.meta(8 * bar, 0x51, tempo_bytes(126))
    conductor.meta(15 * bar, 0x51, tempo_bytes(96))
    conductor.meta(15 * bar + 2 * q, 0x51, tempo_bytes(80))

    setup = [(melody, 0, 73, 100, 64), (chords, 1, 48, 80, 40), (bass, 2, 33, 100, 64),
             (drums, 9, 0, 110, 64)]
    names = ["Melody", "Strings", "Bass", "Drums"]
    for (track, ch, program, volume, pan), name in zip(setup, names):
        track.meta(0, 0x03, name.encode("ascii"))
        track.add(q // 2, [0xB0 | ch, 7, volume])
        track.add(q // 2, [0xB0 | ch, 10, pan])
        track.add(q // 2, [0xC0 | ch, program])

    progression = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]  # C Am F G
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    for b in range(16):
        start = (b + 1) * bar  # bar 1 is a count-in
        root = progression[b % 4]
        for key in root:
            chords.note(start, bar - q // 8, 1, key, 70)
        bass.note(start, q, 2, root[0] - 24, 100)
        bass.note(start + 2 * q, q, 2, root[0] - 17, 90)
        if b < 15:
            for i in range(8):
                step = scale[(b * 3 + i * (1 if b % 2 == 0 else -1)) % len(scale)]
                melody.note(start + i * q // 2, q // 2 - 20, 0, 72 + step, 90 + (i % 2) * 15)
            for beat in range(4):
                drums.note(start + beat * q, q // 4, 9, 36 if beat % 2 == 0 else 38, 110)
                drums.note(start + beat * q + q // 2, q // 4, 9, 42, 80)
        else:
            melody.note(start, 3 * q, 0, 72, 100)
            drums.note(start, q, 9, 49, 110)
    for beat in range(4):  # count-in
        drums.note(beat * q, q // 4, 9, 37, 90)
    return smf([conductor, melody, chords, bass, drums], q)


# ---- Recomposer (RCP) -------------------------------------------------------------------

RCP_MAGIC = b"RCM-PC98V2.0(C)COME ON MUSIC\r\n\x00\x00"


def rcp_header(title, memo, timebase, tempo, tracks, numerator=4, denominator=4):
    """The 0x586 bytes before the first track block."""
    head = bytearray(0x586)
    head[0:32] = RCP_MAGIC
    head[0x20:0x20 + 64] = title.ljust(64, b" ")[:64]
    head[0x60:0x60 + 336] = memo.ljust(336, b" ")[:336]
    head[0x1C0] = timebase & 0xFF
    head[0x1E7] = timebase >> 8
    head[0x1C1] = tempo
    head[0x1C2] = numerator
    head[0x1C3] = denominator
    head[0x1C6:0x1C6 + 13] = b" " * 13  # no CM6 file
    head[0x1D6:0x1D6 + 13] = b" " * 13  # no GSD file
    head[0x1E6] = tracks
    return bytes(head)


class RcpTrack:
    """One track block: 4-byte events [command, step, gate, velocity]."""

    def __init__(self, channel, name=b"", key=0, step_shift=0, muted=False):
        self.channel, self.name, self.key = channel, name, key
        self.step_shift, self.muted = step_shift, muted
        self.events = []

    def event(self, command, step=0, gate=0, velocity=0):
        self.events.append(bytes([command, step, gate, velocity]))
        return 44 + 4 * (len(self.events) - 1)  # offset of the event in the block

    def offset(self):
        """Offset (from the block start) of the next event to be added."""
        return 44 + 4 * len(self.events)

    def note(self, key, step, gate, velocity):
        return self.event(key, step, gate, velocity)

    def loop_start(self):
        return self.event(0xF9)

    def loop_end(self, count):
        return self.event(0xF8, count)

    def measure_end(self):
        return self.event(0xFD)

    def same_measure(self, target):
        # target: block offset of the referenced measure's first event (a multiple of 4)
        return self.event(0xFC, 0, target & 0xFC, target >> 8)

    def block(self):
        events = b"".join(self.events) + bytes([0xFE, 0, 0, 0])
        head = bytearray(44)
        struct.pack_into("<H", head, 0, 44 + len(events))
        head[2] = 0
        head[4] = self.channel
        head[5] = self.key
        head[6] = self.step_shift
        head[7] = 1 if self.muted else 0
        head[8:8 + 36] = self.name.ljust(36, b" ")[:36]
        return bytes(head) + events


def rcp(title, memo, timebase, tempo, tracks):
    return rcp_header(title, memo, timebase, tempo, len(tracks)) + b"".join(t.block() for t in tracks)


def demo_rcp():
    """48 ticks per quarter, 120 quarters per minute."""
    q = 48
    melody = RcpTrack(0, b"Melody")
    melody.event(0xEC, 0, 11)          # program 11 (vibraphone)
    melody.event(0xEB, 0, 7, 100)      # volume
    # Measure A, then measure B, each ended by a measure-end mark.
    measure_a = melody.offset()
    for key in (72, 76, 79, 76):
        melody.note(key, q, q - 6, 96)
    melody.measure_end()
    for key in (74, 77, 81, 77):
        melody.note(key, q, q - 6, 96)
    melody.measure_end()
    # A same-measure reference: measure A is played again here.
    melody.same_measure(measure_a)
    # A loop played twice, holding a tempo change (gate 72: a little faster than the header).
    melody.loop_start()
    melody.event(0xE7, 0, 72)
    for key in (79, 77, 76, 74):
        melody.note(key, q, q * 2, 90)   # gate longer than step: queued note-offs
    melody.loop_end(2)
    melody.event(0xE7, 0, 64)          # back to the header tempo
    melody.note(72, 4 * q, 4 * q - 8, 100)

    bass = RcpTrack(1, b"Bass")
    bass.event(0xEC, 0, 33)
    bass.loop_start()
    for key in (48, 55, 50, 55):
        bass.note(key, q, q - 8, 100)
    bass.loop_end(4)
    bass.note(48, 4 * q, 4 * q - 8, 100)

    drums = RcpTrack(9, b"Drums")
    drums.loop_start()
    drums.loop_start()
    for key in (36, 42, 38, 42):
        drums.note(key, q, q // 2, 100)
    drums.loop_end(0)                  # count 0: the body plays twice
    drums.loop_end(2)
    drums.note(49, 4 * q, q, 110)

    title = "デモ曲 (RCP) ループと同小節".encode("cp932")
    memo = ("Vorla95 のデモ曲です。".encode("cp932").ljust(28, b" ")
            + b"Loops, a tempo change and a".ljust(28, b" ")
            + b"same-measure reference.".ljust(28, b" "))
    return rcp(title, memo, q, 120, [melody, bass, drums])


# ---- Recomposer, newer kind (G36) --------------------------------------------------------

G36_MAGIC = b"COME ON MUSIC RECOMPOSER RCP3.0\x00"


def g36_header(title, memo, timebase, tempo, tracks, numerator=4, denominator=4):
    """The 0xC98 bytes before the first track block (the user exclusives left empty)."""
    head = bytearray(0xC98)
    head[0:32] = G36_MAGIC
    head[0x20:0x20 + 64] = title.ljust(64, b" ")[:64]
    head[0xA0:0xA0 + 360] = memo.ljust(360, b" ")[:360]
    head[0x208] = tracks
    struct.pack_into("<HH", head, 0x20A, timebase, tempo)
    head[0x20E] = numerator
    head[0x20F] = denominator
    return bytes(head)


class G36Track:
    """One track block: 6-byte events [command, velocity, step (u16), gate (u16)]."""

    HEAD = 46

    def __init__(self, channel, name=b"", key=0, step_shift=0, muted=False):
        self.channel, self.name, self.key = channel, name, key
        self.step_shift, self.muted = step_shift, muted
        self.events = []

    def event(self, command, step=0, gate=0, velocity=0):
        self.events.append(struct.pack("<BBHH", command, velocity, step, gate))

    def offset(self):
        """Offset (from the block start) of the next event to be added."""
        return self.HEAD + 6 * len(self.events)

    def note(self, key, step, gate, velocity):
        self.event(key, step, gate, velocity)

    def loop_start(self):
        self.event(0xF9)

    def loop_end(self, count):
        self.event(0xF8, count)

    def measure_end(self):
        self.event(0xFD)

    def same_measure(self, target):
        # target: block offset of the referenced measure's first event (files without "RCFW")
        self.event(0xFC, 0, target)

    def block(self):
        events = b"".join(self.events) + struct.pack("<BBHH", 0xFE, 0, 0, 0)
        head = bytearray(self.HEAD)
        struct.pack_into("<I", head, 0, self.HEAD + len(events))
        head[6] = self.channel
        head[7] = self.key
        head[8] = self.step_shift
        head[9] = 1 if self.muted else 0
        head[10:10 + 36] = self.name.ljust(36, b" ")[:36]  # the track name (not read by players)
        return bytes(head) + events


def demo_g36():
    """96 ticks per quarter, 132 quarters per minute."""
    q = 96
    melody = G36Track(0, b"Melody")
    # XG System On (F0 43 10 4C 00 00 7E 00 F7) through the registers, without a checksum.
    melody.event(0xD2, 0, 0x10, 0x4C)
    melody.event(0xD0, 0, 0x00, 0x00)
    melody.event(0xD3, q // 2, 0x7E, 0x00)
    melody.event(0xE1, 0, 81, 0)           # bank 0/0, program 81 (square lead)
    melody.event(0xEB, 0, 7, 96)           # volume
    measure_a = melody.offset()
    for key in (67, 72, 76, 72):
        melody.note(key, q, q - 12, 96)
    melody.measure_end()
    for key in (69, 72, 77, 72):
        melody.note(key, q, q - 12, 96)
    melody.measure_end()
    melody.same_measure(measure_a)         # measure A again
    melody.loop_start()
    melody.event(0xE7, 0, 72)              # a little faster inside the loop
    for key in (79, 77, 76, 74):
        melody.note(key, q, q * 3 // 2, 90)
    melody.loop_end(3)
    melody.event(0xE7, 0, 64)              # back to the header tempo
    melody.note(72, 4 * q, 4 * q - 16, 100)  # a step above 255 ticks

    bass = G36Track(1, b"Bass")
    bass.event(0xE2, q // 2, 38, 0)        # bank 0, program 38 (synth bass)
    bass.loop_start()
    for key in (48, 55, 53, 55):
        bass.note(key, q, q - 16, 100)
    bass.loop_end(6)
    bass.note(48, 4 * q, 4 * q - 16, 100)

    drums = G36Track(9, b"Drums")
    drums.event(0xEB, q // 2, 7, 110)
    drums.loop_start()
    drums.loop_start()
    for key in (36, 42, 38, 42):
        drums.note(key, q, q // 2, 100)
    drums.loop_end(0)                      # count 0: the body plays twice
    drums.loop_end(3)
    drums.note(49, 4 * q, q, 110)

    tracks = [melody, bass, drums]
    title = "デモ曲 (G36) 新しい形式".encode("cp932")
    memo = ("Vorla95 のデモ曲です。".encode("cp932").ljust(30, b" ")
            + b"XG System On, 16-bit steps,".ljust(30, b" ")
            + b"a loop and a same-measure".ljust(30, b" ")
            + b"reference.".ljust(30, b" "))
    return g36_header(title, memo, q, 132, len(tracks)) + b"".join(t.block() for t in tracks)


# ---- the archive ------------------------------------------------------------------------

def make_lzh(path, members):
    """members: (name, bytes). Made with lha in a scratch folder so no folders are stored."""
    lha = shutil.which("lha")
    if not lha:
        print("make_examples: lha not found (Debian package jlha-utils); %s not written" % path,
              file=sys.stderr)
        return False
    with tempfile.TemporaryDirectory() as scratch:
        for name, data in members:
            member = os.path.join(scratch, name)
            with open(member, "wb") as f:
                f.write(data)
            os.utime(member, (946684800, 946684800))  # 2000-01-01, so runs give equal bytes
        archive = os.path.join(scratch, "out.lzh")
        subprocess.run([lha, "aq", archive] + [name for name, _ in members], cwd=scratch,
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copyfile(archive, path)
    return True


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    songs = {"demo.mid": demo_smf(), "demo.rcp": demo_rcp(), "demo.g36": demo_g36()}
    for name, data in songs.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    make_lzh(os.path.join(out, "demo.lzh"),
             [("SONG.MID", songs["demo.mid"]), ("DEMO.RCP", songs["demo.rcp"])])


if __name__ == "__main__":
    main()
