"""Adding a folder of 10,000 songs, side by side with audacious.

One folder of N small SMF songs (the memory bench's songs, all in the folder itself) is added in
paired rounds (every player once a round, the order turned round every other round), each player
started afresh in its own home, XDG folders and D-Bus session, so that it knows nothing of the
songs before:
  - the program (bench/add_folder_driver, the real program under Xvfb, timed from inside): its
    "フォルダから追加" dialog, the folder's path typed and Enter (the search), then OK. "listed":
    Enter -> the dialog's list painted with every song, plus OK -> the file list painted with
    every song (the 200 ms the driver waits between the two, as a user looks, are left out);
    "lengths": the same, to the moment every song of the file list has its length (polled every
    2 ms);
  - audacious -H (no window) and audacious -Q (its Qt window, under Xvfb), told over its D-Bus
    interface to add the folder (what `audtool --playlist-addurl` does). "listed": from the call
    to its playlist holding N entries (polled every 5 ms); "lengths": to the last read of a song
    file (inotify on the folder, timed as the events come, well under 1 ms), once no song has been
    opened for 1 s. Asking audacious for a length makes it read that song first, so its lengths
    are checked only afterwards: every entry's length, with no song read again meanwhile (else
    the round counts as failed).
Medians and the spread (min..max) are reported. Players that are not installed are skipped.

  python3 bench/add_peers.py BUILD_FOLDER [--songs N] [--rounds R]   (alone, or from bench/run)
"""
import ctypes
import json
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from memory_peers import own_home, small_song  # noqa: E402
from peers import end_session  # noqa: E402

POLL_SECONDS = 0.005
QUIET_SECONDS = 1.0
LIMIT_SECONDS = 240
IN_OPEN, IN_CLOSE_NOWRITE, IN_Q_OVERFLOW = 0x20, 0x10, 0x4000
IN_NONBLOCK, IN_CLOEXEC = 0o4000, 0o2000000


def write_folder(folder, n):
    os.makedirs(folder)
    for i in range(n):
        with open(os.path.join(folder, "SONG%d.MID" % i), "wb") as f:
            f.write(small_song(i))


class FileReads:
    """Opens and reads of the files in a folder (inotify), counted as they come."""

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(), IN_OPEN | IN_CLOSE_NOWRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify on " + folder)
        self.count = 0
        self.last = None
        self.overflowed = False
        self.stopping = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        poll = select.poll()
        poll.register(self.fd, select.POLLIN)
        while not self.stopping:
            if not poll.poll(50):
                continue
            try:
                data = os.read(self.fd, 1 << 20)
            except BlockingIOError:
                continue
            now = time.monotonic()
            at = 0
            while at + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                at += 16 + length
                self.overflowed |= bool(mask & IN_Q_OVERFLOW)
                self.count += 1
            self.last = now

    def stop(self):
        self.stopping = True
        self.thread.join()
        os.close(self.fd)


class SessionBus:
    """A private D-Bus session bus."""

    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.stop()
            raise RuntimeError("the D-Bus session bus did not start")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


def audacious_round(command, folder, n, scratch, bus):
    """(listed ms, lengths ms) of one run of audacious, or a string: why the round failed."""
    import dbus
    _, env = own_home(scratch, "audacious")
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    reads = None
    try:
        connection = dbus.bus.BusConnection(bus.address)
        player = None
        deadline = time.monotonic() + 60
        while player is None and time.monotonic() < deadline and child.poll() is None:
            try:
                player = dbus.Interface(connection.get_object("org.atheme.audacious", "/org/atheme/audacious"),
                                        "org.atheme.audacious")
                player.Version()
            except dbus.DBusException:
                player = None
                time.sleep(0.05)
        if player is None:
            return "did not answer on D-Bus"
        time.sleep(0.3)  # the start settles, as before a user's first command
        reads = FileReads(folder)
        start = time.monotonic()
        player.AddUrl("file://" + urllib.parse.quote(folder))
        while player.Length() < n:
            if time.monotonic() - start > LIMIT_SECONDS:
                return "its playlist did not get every song"
            time.sleep(POLL_SECONDS)
        listed = time.monotonic()
        while reads.last is None or time.monotonic() - reads.last < QUIET_SECONDS:
            if time.monotonic() - start > LIMIT_SECONDS:
                return "it did not stop reading the songs"
            time.sleep(POLL_SECONDS)
        lengths = reads.last
        seen = reads.count
        known = sum(1 for i in range(n) if player.SongFrames(i) > 0)
        if reads.overflowed:
            return "inotify lost events"
        if reads.count != seen or known != n:
            return "%d of %d lengths known when it stopped reading" % (known, n)
        try:
            player.Quit()
        except dbus.DBusException:
            pass
        return (listed - start) * 1000, (lengths - start) * 1000
    finally:
        if reads:
            reads.stop()
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            pass
        end_session(child)


def program_round(command, folder, n, scratch):
    """(listed ms, lengths ms) of one run of the program, or a string: why the round failed."""
    home, env = own_home(scratch, "program")
    with open(os.path.join(home, ".config", "PeltoSounds", "Vorla - Vorla95 MIDI Player.ini"), "w") as f:
        f.write("[Settings]\n[File List]\nMidiFileDir=%s\n" % os.path.dirname(folder))
    child = subprocess.Popen(command + [folder, str(n)], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True, text=True)
    try:
        out, _ = child.communicate(timeout=LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        end_session(child)
        return "did not finish"
    try:
        result = json.loads(out.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return "exit %d, no result" % child.returncode
    if "error" in result:
        return result["error"]
    if result["songs"] != n:
        return "%d songs listed" % result["songs"]
    return result["search_ms"] + result["ok_ms"], result["search_ms"] + result["lengths_ms"]


def compare(build, n=10000, rounds=5, report=print):
    """Rows (player, listed ms median/min/max, lengths ms median/min/max) and skips."""
    skipped = []
    xvfb = shutil.which("xvfb-run")
    if not xvfb:
        return [], [("adding a folder side by side", "no xvfb-run (xvfb)")]
    screen = [xvfb, "-a", "-s", "-screen 0 1280x800x24"]
    players = []
    driver = os.path.join(build, "bench", "add_folder_driver")
    if os.access(driver, os.X_OK):
        players.append(("vorla95, search + OK", lambda folder, scratch: program_round(screen + [driver], folder, n,
                                                                                       scratch)))
    else:
        skipped.append(("vorla95 adding a folder", "add_folder_driver is not built in " + build))
    audacious = shutil.which("audacious")
    bus = None
    try:
        import dbus  # noqa: F401
        have_dbus = shutil.which("dbus-daemon") is not None
    except ImportError:
        have_dbus = False
    if not audacious:
        skipped.append(("audacious adding a folder", "not installed (scripts/bootstrap --bench)"))
    elif not have_dbus:
        skipped.append(("audacious adding a folder", "no python3-dbus or dbus-daemon (scripts/bootstrap --bench)"))
    else:
        bus = SessionBus()
        for label, command in (("audacious -H", [audacious, "-H"]), ("audacious -Q, window open",
                                                                     screen + [audacious, "-Q"])):
            players.append((label, lambda folder, scratch, command=command: audacious_round(command, folder, n,
                                                                                             scratch, bus)))
    scratch = tempfile.mkdtemp(prefix="vorla-add-")
    rows = []
    try:
        folder = os.path.join(scratch, "library", "songs")
        write_folder(folder, n)
        results = {}
        for r in range(rounds):
            for name, run in (players if r % 2 == 0 else players[::-1]):
                result = run(folder, scratch)
                if isinstance(result, str):
                    skipped.append(("%s, round %d" % (name, r + 1), result))
                    report("round %d %-26s failed: %s" % (r + 1, name, result))
                    continue
                results.setdefault(name, []).append(result)
                report("round %d %-26s listed %.1f ms, lengths %.1f ms" % (r + 1, name, result[0], result[1]))
        for name, _ in players:
            values = results.get(name)
            if not values:
                continue
            listed = [v[0] for v in values]
            lengths = [v[1] for v in values]
            rows.append((name, statistics.median(listed), min(listed), max(listed),
                         statistics.median(lengths), min(lengths), max(lengths)))
    finally:
        if bus:
            bus.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    return rows, skipped


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args[0] if args and not args[0].startswith("-") else "build-bench")
    n = int(args[args.index("--songs") + 1]) if "--songs" in args else 10000
    rounds = int(args[args.index("--rounds") + 1]) if "--rounds" in args else 5
    rows, skipped = compare(build, n, rounds, report=lambda line: print(line, file=sys.stderr))
    print("adding a folder of %d songs, %d rounds: ms median (min..max)" % (n, rounds))
    print("%-26s %-26s %s" % ("player", "every song listed", "every length known"))
    for name, median, low, high, lmedian, llow, lhigh in rows:
        print("%-26s %-26s %s" % (name, "%.1f (%.1f..%.1f)" % (median, low, high),
                                  "%.1f (%.1f..%.1f)" % (lmedian, llow, lhigh)))
    for what, why in skipped:
        print("skipped: %s: %s" % (what, why))


if __name__ == "__main__":
    main()
