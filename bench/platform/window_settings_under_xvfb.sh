#!/usr/bin/env bash
# Checks the window's picture under Xvfb for each window setting: the test card must fill the
# 4:3 (or whole-multiple) rectangle centred in the window, with black bars around it, after
# start-up, a resize, and Alt+Enter. Usage: bench/platform/window_settings_under_xvfb.sh [build dir]
# Fullscreen needs a window manager to resize the window: openbox is started when installed
# (apt-get install openbox); without one the fullscreen cases are skipped.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
card="$build/bench/platform/test_card"
[ -x "$card" ] || { echo "missing $card: build test_card first" >&2; exit 1; }
# The screen is larger than the default 1280x960 window needs: a window manager puts its frame
# around it, and a window reaching past the screen's edge cannot be read back.
exec xvfb-run -a -s "-screen 0 1360x1100x24" env CARD="$card" python3 - <<'PY'
import os, subprocess, time


def sh(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout

def window():
    for _ in range(100):
        ids = sh("xdotool", "search", "--name", "^Prismatic$").split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    raise SystemExit("no window")

def geometry(win):
    g = dict(l.split("=") for l in sh("xdotool", "getwindowgeometry", "--shell", win).split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

def screenshot(win, w, h):
    # The window's own pixels, whatever frame a window manager puts around it.
    return subprocess.run(["ffmpeg", "-loglevel", "quiet", "-f", "x11grab", "-draw_mouse", "0",
                           "-window_id", win, "-i", os.environ["DISPLAY"], "-frames:v", "1",
                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True).stdout

def fit(w, h, integer):
    if integer:
        k = min(w // 1600, h // 1200)
        a, b = (5 * k, 6 * k) if k else next(((a, b) for a, b in ((4, 5), (3, 4), (2, 2))
                                              if 320 * a <= w and 200 * b <= h), (1, 1))
        pw, ph = 320 * a, 200 * b
    elif w * 240 > h * 320:
        ph = h; pw = max(1, h * 320 // 240)
    else:
        pw = w; ph = max(1, w * 240 // 320)
    return int((w - pw) / 2), int((h - ph) / 2), pw, ph

def check(name, win, integer):
    time.sleep(0.6)
    _, _, w, h = geometry(win)
    img = screenshot(win, w, h)
    if len(img) != w * h * 3:
        print(f"{name}: no picture of the {w}x{h} window")
        return False
    px = lambda X, Y: tuple(img[(Y * w + X) * 3:(Y * w + X) * 3 + 3])
    fx, fy, fw, fh = fit(w, h, integer)
    # The card's corners, its red edge, and the bars just outside it.
    want = {(fx, fy): (255, 0, 0), (fx + fw - 1, fy): (255, 0, 0), (fx, fy + fh - 1): (255, 0, 0),
            (fx + fw - 1, fy + fh - 1): (255, 255, 255), (fx + fw // 2, fy + fh // 2): (255, 255, 255)}
    if fx > 0: want[(fx - 1, fy + fh // 2)] = (0, 0, 0)
    if fy > 0: want[(fx + fw // 2, fy - 1)] = (0, 0, 0)
    if fx + fw < w: want[(fx + fw, fy + fh // 2)] = (0, 0, 0)
    if fy + fh < h: want[(fx + fw // 2, fy + fh)] = (0, 0, 0)
    bad = [(p, px(*p), c) for p, c in want.items() if px(*p) != c]
    print(f"{name}: window {w}x{h}, picture {fw}x{fh} at {fx},{fy}: {'ok' if not bad else 'WRONG ' + str(bad)}")
    return not bad

cases = [
    ("default", {}, None),
    ("KIV_SCALE=1", {"KIV_SCALE": "1"}, None),
    ("KIV_SCALE=2", {"KIV_SCALE": "2"}, None),
    ("resized to 1000x600", {}, (1000, 600)),
    ("resized to 600x1000", {}, (600, 1000)),
    ("KIV_INTEGER_SCALE=1 resized to 1000x800", {"KIV_INTEGER_SCALE": "1"}, (1000, 800)),
    ("KIV_FULLSCREEN=1", {"KIV_FULLSCREEN": "1"}, None),
]
wm = None
if subprocess.run(["sh", "-c", "command -v openbox"], capture_output=True).returncode == 0:
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
else:
    print("no window manager (openbox): fullscreen cases skipped")
    cases = [c for c in cases if "FULLSCREEN" not in c[0]]
ok = True
for name, env, size in cases:
    p = subprocess.Popen([os.environ["CARD"]], env={**os.environ, "KIV_VIDEO": "sdl", **env})
    win = window()
    if size:
        time.sleep(0.3)
        # A window that reaches past the screen's edge cannot be read back (X answers BadMatch
        # for the whole window): grown from the middle of the screen it would, so it goes to
        # the top left corner first.
        sh("xdotool", "windowmove", win, "0", "0")
        sh("xdotool", "windowsize", win, str(size[0]), str(size[1]))
    ok &= check(name, win, env.get("KIV_INTEGER_SCALE") == "1")
    if name == "default" and wm:
        sh("xdotool", "key", "--window", win, "alt+Return")
        ok &= check("Alt+Enter", win, False)
        sh("xdotool", "key", "--window", win, "alt+Return")
        ok &= check("Alt+Enter again", win, False)
    p.terminate(); p.wait()
if wm:
    wm.terminate()
print("window settings:", "ok" if ok else "FAILED")
raise SystemExit(0 if ok else 1)
PY
