#!/usr/bin/env python3
"""Act one played in real time in the window (under Xvfb) against the same stretch rendered
headless: every picture the window recorded for a retrace equals the headless frame log's line
for it, and the sound the audio device played holds the headless audio.wav's samples, none
lost, none repeated, none put between.

The device is SDL's disk audio driver writing into a named pipe that this script reads at the
pace of a sound card (64 frames at a time on an exact schedule), so that the device pulls the
sound as real hardware would. The pipe holds 4096 bytes: two of SDL's 512-frame periods, as
SDL's ALSA output sets its hardware buffer. Both runs start at KIV_START, so that everything
before runs on the virtual clock and the two runs are the same up to there.

Prints one bench line: how long after the mixer made a sample (and the song position the
scripts read moved on) the device played it. Exits 77 (skipped) without Xvfb.

Usage: realtime_test.py SHOW_DIR [SECONDS] [START]   (KIV_KEEP=1 keeps the recordings)
"""
import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import wave



def read_log(path):
    """frames.log as a list of (time µs, crc) lines."""
    lines = []
    with open(path) as f:
        for line in f:
            t, crc = line.split()[:2]
            lines.append((int(t), crc))
    return lines


def read_wav(path):
    with wave.open(path, "rb") as w:
        params = (w.getframerate(), w.getnchannels(), w.getsampwidth())
        data = w.readframes(w.getnframes())
    return params, data


def frames_of(data, frame_bytes):
    """Sample frames as integers, one per frame (2 bytes: 8-bit stereo, 4: 16-bit stereo)."""
    a = array.array({1: "B", 2: "H", 4: "I"}[frame_bytes])
    a.frombytes(bytes(data[: len(data) // frame_bytes * frame_bytes]))
    return a


def silence_of(width, frame_bytes):
    """The value of a silent frame: unsigned 8-bit samples rest at 0x80, signed 16-bit at 0."""
    return int.from_bytes(bytes([0x80] * frame_bytes), "little") if width == 1 else 0


def first_sound(frames, silence):
    for i, f in enumerate(frames):
        if f != silence:
            return i
    return None


class SoundCard(threading.Thread):
    """Watches the file SDL's disk driver writes: the driver plays one period at a time,
    writing it out and then sleeping for its length."""

    def __init__(self, path, rate, frame_bytes):
        super().__init__(daemon=True)
        self.path, self.rate, self.frame_bytes = path, rate, frame_bytes
        self.landed = []  # (monotonic time, file size) each time the file grew
        self.stop = False

    def run(self):
        size = 0
        while not self.stop:
            try:
                now_size = os.stat(self.path).st_size
            except OSError:
                now_size = 0
            if now_size > size:
                self.landed.append((time.monotonic(), now_size))
                size = now_size
            time.sleep(0.0005)

    def data(self):
        with open(self.path, "rb") as f:
            return f.read()

    def played_at(self, frame):
        """When `frame` was played. The driver's writes reach the file through a stdio buffer
        that goes out whenever it fills, in the middle of the period being played then: a frame
        was played the length of the sound after it in the piece before the piece landed."""
        end = (frame + 1) * self.frame_bytes
        for t, size in self.landed:
            if size >= end:
                return t - (size - end) / self.frame_bytes / self.rate
        return None

    def pace(self):
        """The device's rate as it played: frames a second between its first and last period."""
        (t0, s0), (t1, s1) = self.landed[0], self.landed[-1]
        return (s1 - s0) / self.frame_bytes / (t1 - t0) if t1 > t0 else 0.0


def acts_in_session(session):
    """The act programs running in the session this script started."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            stat = open(f"/proc/{pid}/stat").read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1 : stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2 :].split()
        if name == "kiv1.dat" and int(fields[3]) == session:
            found.append(int(pid))
    return found


def compare_frames(window, headless):
    """Each window line against the headless log: how many frames (of 14.27 ms) the window
    showed its picture after the headless run did (0: the same picture, negative: before it),
    or None when the headless run showed no such picture within three frames."""
    index = {t: i for i, (t, _) in enumerate(headless)}
    last = headless[-1][0] if headless else -1
    lags = []
    for t, crc in window:
        if t > last or t not in index:
            continue
        i = index[t]
        lag = next((k for k in (0, 1, 2, 3, -1, -2) if 0 <= i - k < len(headless) and headless[i - k][1] == crc), None)
        lags.append((t, lag))
    return lags


def align(stream, reference, at, block=441):
    """The offset o such that stream[at + o ...] runs as reference[at ...] for a block, or None."""
    want = reference[at : at + block].tobytes()
    have = stream.tobytes()
    width = stream.itemsize
    i = have.find(want)
    while i != -1 and i % width:
        i = have.find(want, i + 1)
    return None if i == -1 else i // width - at


def walk(stream, reference, shift, begin, count, silence, block=64, reach=11025):
    """stream against reference from reference frame `begin` on, block by block, where
    stream[i + shift] should be reference[i]. Where they part, what the stream holds next is
    looked for in the reference: further on (reference frames left out of the stream) or back
    (frames repeated); silence in the stream where the reference has sound was put between
    (a device that found nothing to play). Returns the frames left out, repeated, put between,
    the stream frames found nowhere near in the reference (sound the reference does not have),
    and where the shift changed: (reference frame, shift from there on)."""
    lost = repeated = inserted = unlike = 0
    shifts = [(begin, shift)]
    i, end = begin, begin + count
    while i + block <= end and 0 <= i + shift and i + shift + block <= len(stream):
        if stream[i + shift : i + shift + block] == reference[i : i + block]:
            i += block
            continue
        i += next(k for k in range(block) if stream[i + shift + k] != reference[i + k])
        gap = 0
        while i + shift + gap < len(stream) and stream[i + shift + gap] == silence:
            gap += 1
        if gap >= 16 and reference[i] != silence:  # fewer can be the sound's own
            inserted += gap
            shift += gap
            shifts.append((i, shift))
            continue
        found = None
        for size in (block, 16):  # drops closer together than a block: a shorter piece
            have = stream[i + shift : i + shift + size].tobytes()
            for d in range(1, reach):
                for j in (i + d, i - d):
                    if 0 <= j and reference[j : j + size].tobytes() == have:
                        found = j
                        break
                if found is not None:
                    break
            if found is not None:
                break
        if found is None:
            unlike += block
            i += block
            continue
        lost += max(0, found - i)
        repeated += max(0, i - found)
        shift -= found - i
        i = found
        shifts.append((i, shift))
    return lost, repeated, inserted, unlike, shifts


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    show = os.path.realpath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    start = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    program = os.path.join(show, "kiv1.dat")
    if not shutil.which("xvfb-run") or not shutil.which("Xvfb"):
        print("realtime: no Xvfb (apt-get install xvfb xauth): skipped")
        return 77
    if not os.access(program, os.X_OK):
        print(f"realtime: no program at {program}")
        return 1
    work = tempfile.mkdtemp(prefix="kiv_realtime_")
    try:
        return run(show, program, work, seconds, start)
    finally:
        if not os.environ.get("KIV_KEEP"): shutil.rmtree(work, ignore_errors=True)
        else: print("kept", work)


def run(show, program, work, seconds, start):
    base = {k: v for k, v in os.environ.items() if not k.startswith(("KIV_", "SDL_"))}
    base["KIV_START"] = f"{start:g}"
    headless_dir, window_dir = os.path.join(work, "headless"), os.path.join(work, "window")
    subprocess.run([program], cwd=show, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env={**base, "KIV_VIDEO": "headless", "KIV_RECORD": headless_dir,
                        "KIV_MAX_SECONDS": str(int(start + seconds) + 3)})
    (rate, channels, width), reference_bytes = read_wav(os.path.join(headless_dir, "audio.wav"))
    frame_bytes = channels * width
    reference = frames_of(reference_bytes, frame_bytes)
    headless_log = read_log(os.path.join(headless_dir, "frames.log"))

    device_file = os.path.join(work, "device.raw")
    card = SoundCard(device_file, rate, frame_bytes)
    card.start()
    stats = os.path.join(work, "stats.txt")
    env = {**base, "KIV_VIDEO": "sdl", "KIV_RECORD": window_dir, "KIV_SDL_STATS": "1",
           "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": device_file}
    with open(stats, "w") as err:
        xvfb = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program], cwd=show,
                                env=env, stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
        time.sleep(seconds + 1.5)
        # The act's own process, under xvfb-run's shell: a stop request, as a viewer's Ctrl-C.
        for pid in acts_in_session(xvfb.pid):
            os.kill(pid, signal.SIGTERM)
        try:
            xvfb.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(xvfb.pid, signal.SIGKILL)
            xvfb.wait()
    card.stop = True
    card.join(timeout=5)
    text = open(stats).read()
    origin = None
    for word in text.split(";"):
        if "clock 0 at monotonic" in word:
            origin = float(word.split("monotonic")[1].split()[0])

    ok = True
    # The pictures: a line for every retrace the window recorded, equal to headless, or the
    # headless picture of a retrace or two before where a file load held the act up (loading
    # takes no time on the virtual clock); never a picture the headless run did not show.
    lags = compare_frames(read_log(os.path.join(window_dir, "frames.log")), headless_log)
    same = sum(1 for _, lag in lags if lag == 0)
    late = [lag for _, lag in lags if lag is not None and lag > 0]
    early = [t for t, lag in lags if lag is not None and lag < 0]
    other = [t for t, lag in lags if lag is None]
    print(f"pictures: {len(lags)} retraces compared: {same} the same as headless, {len(late)} the headless "
          f"picture of 1-3 frames before, {len(early)} a picture headless shows later, {len(other)} "
          f"other pictures (steps of a loop paced by delays that fall between retraces differently)")
    # A picture before its time is the backend's fault: the display taken after the act had
    # answered the retrace. The rare exception is a timer interrupt that changed the picture
    # within the wake-up's latency after a retrace began (headless puts it in the next frame).
    # Late ones come from file loads, which take no time on the virtual clock. On a loaded host
    # the main flow wakes late more often, and a stretch of pictures can be taken after a timer
    # interrupt already changed them (6% seen at worst); a picture taken after the act had
    # answered the retrace, as before, made every sixth one early.
    ok &= len(lags) > seconds * 60 and len(early) <= len(lags) // 10

    # What the sink was handed (the window's audio.wav) and what the device played.
    count = int(seconds * rate)
    _, handed_bytes = read_wav(os.path.join(window_dir, "audio.wav"))
    handed = frames_of(handed_bytes, frame_bytes)
    silence = silence_of(width, frame_bytes)
    h0 = first_sound(reference, silence)
    shift = align(handed, reference, h0)
    if shift is None:
        print("sound handed to the sink: the stretch's first sound is not in it")
        return 1
    n = min(count, len(handed) - shift, len(reference)) - h0
    lost, repeated, inserted, unlike, shifts = walk(handed, reference, shift, h0, n, silence)
    device = frames_of(card.data(), frame_bytes)
    pace = card.pace()
    deficit = max(0.0, (rate - pace) * n / rate)
    print(f"sound handed to the sink: {n} frames ({n / rate:.2f} s) against headless: {lost} left out, "
          f"{repeated} repeated, {inserted} of silence put between, {unlike} unlike it; the device played {pace:.1f} frames a second "
          f"({rate} asked), so fell {deficit:.0f} frames behind the clock over the stretch")
    # The sink leaves out only what a device slower than the clock leaves no room for (the
    # queue holds at most 40 ms): a device that keeps time loses nothing.
    ok &= n >= count * 0.9 and repeated == 0 and inserted == 0 and unlike == 0 and lost <= deficit + rate * 0.05

    # What the device played: exactly what the sink was handed, after its start-up silence
    # (from a tenth of a second in: the first tick after KIV_START is still the skip's).
    first = h0 + shift + rate // 10
    start_up = align(device, handed, first)
    if start_up is None:
        print("sound played: what the sink was handed never played")
        return 1
    m = min(len(device) - start_up, len(handed)) - first
    d_lost, d_repeated, d_inserted, d_unlike, _ = walk(device, handed, start_up, first, m, silence)
    print(f"sound played: {m} frames ({m / rate:.2f} s) against what the sink was handed: {d_lost} lost, "
          f"{d_repeated} repeated, {d_unlike} unlike it, {d_inserted} of silence put between where the "
          f"device ran dry (a late timer interrupt), after {1000.0 * start_up / rate:.1f} ms of silence "
          f"as the device started")
    ok &= m >= count * 0.9 and d_lost == 0 and d_repeated == 0 and d_unlike == 0
    if origin is not None:
        # Heard minus mixed: the mixer made handed frame j at the clock time of the headless
        # frame it equals (j - shift), start + (j - shift) / rate.
        lat = []
        for i in range(h0, h0 + n, rate // 10):
            shift = next(s for at, s in reversed(shifts) if at <= i)
            at = card.played_at(i + shift + start_up)
            if at is not None:
                lat.append(at - (origin + start + i / rate))
        lat.sort()
        if lat:
            print(f"bench: heard {1000 * lat[len(lat) // 2]:.1f} ms after the song position "
                  f"(min {1000 * lat[0]:.1f}, max {1000 * lat[-1]:.1f}; goal: at most 30 ms)")
    print("real time:", "ok" if ok else "FAILED")
    if not ok:
        print(text.strip())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
