#!/usr/bin/python3
"""The page in a real browser against the headless host, pixel for pixel.

    browser_test.py WEB-DIR ISSUE-DIR OUT-DIR SOUND-HEAD

Serves WEB-DIR on the loopback address, opens the page in headless Chromium and goes through
scripts whose every step the native headless host has dumped: the picture must show each dump
exactly, within a time limit. The music the page plays is compared with the native decoding of
the same compressed file (SOUND-HEAD, through libsndfile). Besides: a phone with a touch screen,
the scaling at 1366 x 768, the page's icon, the page offline, a failed load, a new build taking
over, and a new start after the end.
The screenshots of the browser are left in OUT-DIR.
"""
import base64
import functools
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.common.exceptions import JavascriptException, TimeoutException
from selenium.webdriver.common.keys import Keys

CLOCK = "1997-03-05T09:05:07"
NEXT_PAGE = (380, 440)


CD_BUTTON = (50, 440)
EXIT_BUTTON = (495, 440)


def article_row():
    # The first row of the left column on the first page: an article.
    return (100, 166)


def fractal_row(n):
    # View n of the fractal column, page 4.
    return (100, 100 + 20 * (n + 3) + 8)


def step(wait, click=None, keys=None, child=None, tap=False):
    """One step of a run: a click or keys typed (none: the screen the page starts at), then the
    wait in the headless script, long enough for the step to settle there. `child` "start": the
    click starts the CD player, whose screen is then shot; "end": the keys end it, and the
    magazine's screen is shot. `tap`: the click is a touch's tap."""
    return {"wait": wait, "click": click, "keys": keys, "child": child, "tap": tap}


# The runs: the steps, and the drive of the headless host (none, or the sample disc).
RUNS = {
    "article": ([step(6000), step(1500, click=article_row())], False),
    # The same with a finger, on a screen large enough for the canvas at twice its size.
    "tap": ([step(6000), step(1500, click=article_row(), tap=True)], False),
    # The CD button on page 2 starts the player; its listing of the sample disc, then track 3
    # chosen, and the magazine back while the music plays on.
    "cd": ([step(6000), step(400, click=NEXT_PAGE), step(1500, click=CD_BUTTON, child="start"),
            step(1500, keys="3", child="end")], True),
    "fractal": ([step(6000), step(400, click=NEXT_PAGE), step(400, click=NEXT_PAGE),
                 step(400, click=NEXT_PAGE), step(3000, click=fractal_row(2))], False),
}


def read_pnm(data):
    # What pngtopnm writes for a dump: P6 with a maxval of 255, or P5 when every colour of the
    # dump's palette is a grey (a dark screen); both as RGB bytes.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    assert fields[0] in (b"P5", b"P6") and fields[3] == b"255", fields
    pixels = data[at + 1:]
    if fields[0] == b"P5":
        pixels = bytes(v for grey in pixels for v in (grey, grey, grey))
    return int(fields[1]), int(fields[2]), pixels


def load_dump(path):
    # The headless host writes palette PNGs; an RGB PNG reads the same way.
    ppm = subprocess.run(["pngtopnm", path], check=True, capture_output=True).stdout
    return read_pnm(ppm)


def headless_dumps(issue, out, name, steps, disc):
    """Runs the native shell on the headless host with the run's script (the CD player's steps
    in its own script); returns the dumps."""
    work = tempfile.mkdtemp(prefix="web-" + name + "-", dir=out)
    script, child, shots = [], [], []
    for i, st in enumerate(steps):
        shot = os.path.join(work, "step%d.png" % i)
        shots.append(shot)
        if st["click"]:
            script.append("click %d %d" % st["click"])
        if st["keys"]:
            child.append("type " + st["keys"])
            child.append("key Enter")
        target = child if st["child"] == "start" else script
        target.append("wait %d" % st["wait"])
        target.append("shot " + shot)
    paths = {}
    for what, lines in (("script", script), ("child-script", child)):
        paths[what] = os.path.join(work, what + ".txt")
        with open(paths[what], "w") as f:
            f.write("\n".join(lines) + "\n")
    env = dict(os.environ, KOLIBRI_HOST="headless", KOLIBRI_SCRIPT=paths["script"],
               KOLIBRI_CHILD_SCRIPT=paths["child-script"], KOLIBRI_CLOCK=CLOCK,
               KOLIBRI_CD="none", KOLIBRI_DATA=work,
               KOLIBRI_TIME_LIMIT=str(sum(st["wait"] for st in steps) / 1000 + 1))
    if disc:
        # The drive service of its own, its audio into a WAV file instead of the speakers.
        runtime = tempfile.mkdtemp(prefix="xdg-", dir=out)
        env.update(KOLIBRI_CD=os.path.join(issue, "cd", "disc.cue"), XDG_RUNTIME_DIR=runtime,
                   KOLIBRI_CD_CAPTURE=os.path.join(runtime, "capture.wav"),
                   KOLIBRI_CD_IDLE="2")
    subprocess.run([os.path.join(issue, "kolibrimag"), "x"], cwd=issue, env=env,
                   capture_output=True)
    dumps = [load_dump(s) for s in shots]
    if disc:
        # A STOP from a player of its own, so that the service ends.
        stop = os.path.join(work, "stop.txt")
        with open(stop, "w") as f:
            f.write("wait 200\ntype 0\nkey Enter\n")
        subprocess.run([os.path.join(issue, "krg.prg")], cwd=issue,
                       env=dict(env, KOLIBRI_SCRIPT=stop, KOLIBRI_TIME_LIMIT="5"),
                       capture_output=True)
    return dumps


def track_file(web, track):
    """The compressed file of the page's disc that holds `track`, which begins it."""
    with open(os.path.join(web, "cd", "disc.cue"), encoding="latin-1") as f:
        lines = f.read().split("\n")
    name, found = None, None
    for i, line in enumerate(lines):
        m = re.match(r'\s*FILE\s+"([^"]+)"', line)
        if m:
            name = m.group(1)
        if re.match(r"\s*TRACK\s+0*%d\s+AUDIO" % track, line):
            found = name
        if found and re.match(r"\s*INDEX\s+01\s+00:00:00", line):
            return found
    raise SystemExit("track %d does not begin a file of the page's disc" % track)


def native_head(web, out, sound_head, track):
    """The first second of `track` as the native drive decodes the page's compressed copy: the
    file joined from the pieces the page fetches, read through libsndfile."""
    name = track_file(web, track)
    pieces = sorted((int(f.rsplit(".", 1)[1]), f) for f in os.listdir(os.path.join(web, "cd"))
                    if f.startswith(name + "."))
    joined = os.path.join(tempfile.mkdtemp(prefix="track-", dir=out), name)
    with open(joined, "wb") as f:
        for _, piece in pieces:
            with open(os.path.join(web, "cd", piece), "rb") as p:
                f.write(p.read())
    return subprocess.run([sound_head, joined, "75"], check=True, capture_output=True).stdout


def lossy_differences(heard, want):
    """How the page's decoding of a stretch differs from the native one; "" when it is the
    same to within what two exact decoders of one stream differ by. Both decode the same Vorbis
    packets in floating point and differ only in rounding, far below a 16-bit step; rounded to
    16 bits a sample near the middle of two steps can come out one step apart (about one
    sample in ten thousand here). A play one frame off differs by more than two steps in most
    samples, so the position is checked as well."""
    if len(heard) < len(want):
        return "%d bytes heard of %d" % (len(heard), len(want))
    n = len(want) // 2
    a = struct.unpack("<%dh" % n, heard[:2 * n])
    b = struct.unpack("<%dh" % n, want[:2 * n])
    apart = [i for i in range(n) if a[i] != b[i]]
    worst = max((abs(a[i] - b[i]) for i in apart), default=0)
    if worst > 2 or len(apart) > n // 100:
        return ("%d of %d samples differ, by up to %d, the first at frame %d" %
                (len(apart), n, worst, apart[0] // 2))
    return ""


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(Quiet, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile, size="1000,800", metrics=None):
    """Headless Chromium on an empty profile; `metrics` a screen it emulates (width, height,
    device pixels per CSS pixel, with touch), else a window of `size`."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for a in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
              "--window-size=" + size]:
        options.add_argument(a)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    if metrics:
        emulate(driver, *metrics)
    return driver


def emulate(driver, width, height, ratio, touch):
    landscape = width > height
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch,
        "screenWidth": width, "screenHeight": height,
        "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                              "angle": 90 if landscape else 0}})
    if touch:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": True, "maxTouchPoints": 5})


# The picture as the machine shows it (the page scales it onto the screen's canvas).
CANVAS_PIXELS = """
const c = window.kolibriPicture;
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let s = '';
for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
return [c.width, c.height, btoa(s)];
"""


def canvas(driver):
    w, h, pixels = driver.execute_script(CANVAS_PIXELS)
    return w, h, base64.b64decode(pixels)


def differences(a, b, pointer=None):
    """How many pixels differ and where (the box around them); "" for none. Around the pointer
    at `pointer` nothing is compared: what the pointer leaves behind where the program draws
    under it depends on when in real time the mouse was redrawn."""
    if a[:2] != b[:2]:
        return "a %dx%d screen against %dx%d" % (a[0], a[1], b[0], b[1])
    off = [i // 3 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3]]
    if pointer:
        px, py = pointer
        off = [i for i in off
               if not (px - 2 <= i % a[0] <= px + 18 and py - 2 <= i // a[0] <= py + 28)]
    if not off:
        return ""
    xs = [i % a[0] for i in off]
    ys = [i // a[0] for i in off]
    return "%d pixels in %d,%d-%d,%d" % (len(off), min(xs), min(ys), max(xs), max(ys))


def click(driver, x, y):
    # Canvas pixel (x, y) as a point of the element, whatever its scale on the page.
    element = driver.find_element("id", "screen")
    w, h = driver.execute_script(
        "const r = arguments[0].getBoundingClientRect(); return [r.width, r.height];", element)
    # Offsets are whole CSS pixels from the element's centre.
    px = int((x + 0.5) * w / 640) - int(w / 2)
    py = int((y + 0.5) * h / 480) - int(h / 2)
    # As a hand does it: the pointer gets there, then the button goes down and, a tenth of a
    # second later, up.
    ActionChains(driver).move_to_element_with_offset(element, px, py).perform()
    time.sleep(0.2)
    ActionChains(driver).click_and_hold().perform()
    time.sleep(0.1)
    ActionChains(driver).release().perform()


def tap(driver, x, y):
    # A finger's touch and its end at once, through the browser's own input.
    r = rect(driver, "#screen")
    touch(driver, r[0] + (x + 0.5) * r[2] / 640, r[1] + (y + 0.5) * r[3] / 480)


def touch(driver, x, y):
    point = {"x": x, "y": y}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart",
                                                        "touchPoints": [point]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def tap_key(driver, key):
    """A finger on the page's own key `key` (its data-key)."""
    r = rect(driver, '#keys button[data-key="%s"]' % key)
    touch(driver, r[0] + r[2] / 2, r[1] + r[3] / 2)


def rect(driver, selector):
    return driver.execute_script(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];", selector)


def fits(driver):
    """"" when the screen's canvas is the largest 4:3 box its room holds, in whole device
    pixels, else what it is."""
    w, h, room_w, room_h, ratio = driver.execute_script(
        "const c = document.getElementById('screen').getBoundingClientRect();"
        "const v = document.getElementById('view');"
        "return [c.width, c.height, v.clientWidth, v.clientHeight, devicePixelRatio];")
    s = min(room_w * ratio / 640, room_h * ratio / 480)
    want = (int(640 * s), int(480 * s))
    got = (round(w * ratio), round(h * ratio))
    if abs(got[0] - want[0]) > 1 or abs(got[1] - want[1]) > 1:
        return "the screen is %dx%d device pixels in a room of %gx%g, not %dx%d" % (
            got + (room_w * ratio, room_h * ratio) + want)
    return ""


def eventually(check, limit, poll=0.1):
    """Asks `check` until it gives something true, for at most `limit` seconds; its last
    answer. Every wait of this test goes through it: a busy machine only makes it longer."""
    end = time.time() + limit
    while True:
        answer = check()
        if answer or time.time() >= end:
            return answer
        time.sleep(poll)


def wait_for(driver, want, limit, pointer):
    """Waits until the canvas shows `want`; "" then, else how it differs at the end."""
    off = ["nothing shown"]

    def same():
        off[0] = differences(canvas(driver), want, pointer)
        return not off[0]

    return "" if eventually(same, limit, 0.2) else off[0]


def type_keys(driver, keys):
    ActionChains(driver).send_keys(keys).perform()
    time.sleep(0.1)
    ActionChains(driver).send_keys(Keys.ENTER).perform()


def cd_frames(driver):
    return driver.execute_script("return window.kolibriCdFrames || 0;")


HEAD = """
const h = window.kolibriCdHead;
let s = '';
for (const v of h) s += String.fromCharCode(v & 255, (v >> 8) & 255);
return btoa(s);
"""


def frames_steady(driver, seconds):
    """Whether no music reached the page for `seconds` (asked until it holds)."""
    last = [cd_frames(driver), time.time()]

    def steady():
        now = cd_frames(driver)
        if now != last[0]:
            last[:] = [now, time.time()]
        return time.time() - last[1] >= seconds

    return eventually(steady, 60, 0.1)


def heard_head(driver, head):
    """The play's first second as the page heard it (asked until it is all there)."""
    def whole_head():
        heard = base64.b64decode(driver.execute_script(HEAD))
        return heard if len(heard) >= len(head) else None

    return eventually(whole_head, 60) or base64.b64decode(driver.execute_script(HEAD))


def music_plays_on(driver, head):
    """The play's first second is the native decoding's, and the drive's audio goes on reaching
    the page; "" then."""
    off = lossy_differences(heard_head(driver, head), head)
    if off:
        return "the play's first second is not the native decoding's: " + off
    # A second of music more reaches the page while the reader is back in the magazine.
    before = cd_frames(driver)
    if not eventually(lambda: cd_frames(driver) - before >= 44100, 60):
        return "%d frames of music back in the magazine" % (cd_frames(driver) - before)
    return ""


def plays_in_the_background(driver):
    """With the page in a tab behind another, the drive goes on handing the music on, as far
    ahead as a background tab needs (the page is looked at now and then, which brings it to the
    front for a moment); "" then."""
    page = driver.current_window_handle
    driver.switch_to.new_window("tab")
    other = driver.current_window_handle
    driver.get("about:blank")

    def ahead():
        driver.switch_to.window(page)
        got = driver.execute_script("return window.kolibriHiddenAhead || 0;")
        driver.switch_to.window(other)
        return got >= 3

    far = eventually(ahead, 60, 2)
    driver.close()
    driver.switch_to.window(page)
    if not far:
        return "in a background tab the music is queued only %.1f s ahead" % (
            driver.execute_script("return window.kolibriHiddenAhead || 0;"))
    return ""


def music_plays_on_and_stops(driver, steps, dumps, head):
    """After the player has returned: the play's first second is what the native drive decodes
    from the same file, and the drive's audio goes on reaching the page; a second start of the
    player lists the disc again, and its STOP ends the audio."""
    off = music_plays_on(driver, head) or plays_in_the_background(driver)
    if off:
        return off
    start = [i for i, st in enumerate(steps) if st["child"] == "start"][0]
    click(driver, *steps[start]["click"])
    off = wait_for(driver, dumps[start], 60, None)
    if off:
        return "the second listing differs from the headless dump: %s" % off
    type_keys(driver, "0")
    off = wait_for(driver, dumps[start + 1], 60, steps[start]["click"])
    if off:
        return "the magazine after STOP differs from the headless dump: %s" % off
    if not frames_steady(driver, 1.5):
        return "the music went on after STOP"
    print("cd: the play's first second as the native decoding of the same file; a second of "
          "music more back in the magazine and the music queued 3 s ahead and more in a "
          "background tab; none after STOP")
    return ""


def browser_said(driver):
    """The first error the browser logged, or ""."""
    for entry in driver.get_log("browser"):
        if entry["level"] == "SEVERE":
            return "the browser said: " + entry["message"]
    return ""


def browse(url, out, name, steps, dumps, head):
    """One visit of the page through the run's steps; returns what went wrong, or ""."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    touch = any(st["tap"] for st in steps)
    driver = browser(profile, "1800,1300" if touch else "1000,800")
    try:
        started = time.time()
        driver.get(url)
        pointer = None
        for i, (st, want) in enumerate(zip(steps, dumps)):
            # The screen before is up, so the program waits for this input: the page shows a
            # picture only when the program waits.
            if st["click"]:
                pointer = st["click"]
                (tap if st["tap"] else click)(driver, *pointer)
            if st["keys"]:
                type_keys(driver, st["keys"])
            off = wait_for(driver, want, 60, pointer)
            driver.save_screenshot(os.path.join(out, "%s-step%d.png" % (name, i)))
            if off:
                return "step %d differs from the headless dump: %s" % (i, off)
            print("%s: step %d equals the headless dump after %.1f s" %
                  (name, i, time.time() - started))
        off = fits(driver)
        if off:
            return off
        if touch:
            # "Teljes képernyő" puts the screen's box in full screen, the keys still the canvas's.
            driver.find_element("id", "full").click()
            state = "const f = document.fullscreenElement; return [f && f.id, " \
                    "document.activeElement.id];"
            eventually(lambda: driver.execute_script(state) == ["box", "screen"], 30)
            shown, focus = driver.execute_script(state)
            if (shown, focus) != ("box", "screen"):
                return "full screen shows %s with the keys at %s" % (shown, focus)
        if any(st["child"] for st in steps):
            off = music_plays_on_and_stops(driver, steps, dumps, head)
            if off:
                return off
        return browser_said(driver)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def enter(driver):
    """Enter as a device's keyboard sends it: a key event to the focused input."""
    for kind in ("keyDown", "keyUp"):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13})


def keys_shown(driver):
    return driver.execute_script("return !document.getElementById('keys').hidden;")


def phone(url, out, dumps, head):
    """A phone held upright (390 x 844, three device pixels to a CSS pixel, a touch screen):
    the CD player started with taps and left through the page's own keys (0, Enter: a STOP),
    started again and track 3 typed through the device keyboard's input; then, the phone on
    its side, the picture fills its height."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile, metrics=(390, 844, 3, True))
    try:
        driver.get(url)
        checks = [("the menu", None, dumps[0], None),
                  ("page 2", NEXT_PAGE, dumps[1], NEXT_PAGE),
                  ("the listing", CD_BUTTON, dumps[2], None)]
        for what, at, want, pointer in checks:
            if at:
                tap(driver, *at)
            off = wait_for(driver, want, 60, pointer)
            if off:
                return "%s differs from the headless dump: %s" % (what, off)
        off = fits(driver)
        if off:
            return off
        if not eventually(lambda: keys_shown(driver), 30):
            return "no keys under the CD player's screen"
        driver.save_screenshot(os.path.join(out, "phone-listing.png"))
        tap_key(driver, "0")
        tap_key(driver, "Enter")
        off = wait_for(driver, dumps[3], 60, CD_BUTTON)
        if off:
            return "the magazine after the keys 0 and Enter differs from the headless dump: " + off
        if not eventually(lambda: not keys_shown(driver), 30):
            return "the keys stay over the magazine"
        tap(driver, *CD_BUTTON)
        off = wait_for(driver, dumps[2], 60, None)
        if off:
            return "the second listing differs from the headless dump: " + off
        # A tap on the text screen brings up the device's keyboard: its input has the focus.
        tap(driver, 320, 200)
        if not eventually(lambda: driver.execute_script(
                "return document.activeElement.id;") == "typing", 30):
            return "a tap on the text screen leaves the focus at %s" % driver.execute_script(
                "return document.activeElement.id;")
        driver.execute_cdp_cmd("Input.insertText", {"text": "3"})
        enter(driver)
        off = wait_for(driver, dumps[3], 60, CD_BUTTON)
        if off:
            return "the magazine after track 3 typed differs from the headless dump: " + off
        off = music_plays_on(driver, head)
        if off:
            return off
        emulate(driver, 844, 390, 3, True)
        if not eventually(lambda: rect(driver, "#screen")[3] == 390, 30):
            return "on its side the picture is %gx%g, not the phone's height" % tuple(
                rect(driver, "#screen")[2:])
        off = fits(driver)
        if off:
            return "on its side: " + off
        driver.save_screenshot(os.path.join(out, "phone-sideways.png"))
        print("phone: the player left through the page's keys, track 3 typed through the "
              "keyboard's input and heard; on its side the picture fills the height")
        return browser_said(driver)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def scaled(dump, width, height, taps):
    """The dump at width x height, each screen pixel the sum of the dump's pixels that `taps`
    gives for its column and row: a dict of (x, y) to its colour, every third pixel across and
    down."""
    w, h, pixels = dump
    columns, rows = taps(w, width), taps(h, height)
    out = {}
    for y in range(0, height, 3):
        for x in range(0, width, 3):
            c = [0.0, 0.0, 0.0]
            for sy, wy in rows[y]:
                for sx, wx in columns[x]:
                    p = (sy * w + sx) * 3
                    for k in range(3):
                        c[k] += pixels[p + k] * wx * wy
            out[(x, y)] = c
    return out


def sharp_taps(source, dest):
    # Each screen pixel takes the picture's pixels it covers, in proportion.
    taps = []
    for d in range(dest):
        a, b = d * source / dest, (d + 1) * source / dest
        taps.append([(i, (min(b, i + 1) - max(a, i)) / (b - a))
                     for i in range(int(a), min(source, int(b) + 1)) if min(b, i + 1) > max(a, i)])
    return taps


def smooth_taps(source, dest):
    # The two pixels nearest to the screen pixel's centre, blended by distance.
    taps = []
    for d in range(dest):
        u = max(0.0, (d + 0.5) * source / dest - 0.5)
        i = min(source - 1, int(u))
        f = u - i
        taps.append([(i, 1 - f), (min(source - 1, i + 1), f)])
    return taps


def nearest_taps(source, dest):
    return [[(min(source - 1, int((d + 0.5) * source / dest)), 1.0)] for d in range(dest)]


SCREEN_PIXELS = """
const c = document.getElementById('screen');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let s = '';
for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
return [c.width, c.height, btoa(s)];
"""


def widened(dump, k):
    w, h, pixels = dump
    rows = []
    for y in range(h):
        row = b"".join(pixels[p:p + 3] * k for p in range(y * w * 3, (y + 1) * w * 3, 3))
        rows.extend([row] * k)
    return w * k, h * k, b"".join(rows)


def desktop(url, out, menu, issue):
    """A laptop's 1366 x 768: the page's title, description and icon (the window's); the
    picture the largest 4:3 box in the page, and in full screen 1024 x 768 as natively: the
    canvas holds each picture pixel twice across and down, and the screen shows it closer to the
    sharp scaling (whole pixels sharp, their edges blended) than to a smooth or a
    nearest-pixel one."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile, metrics=(1366, 768, 1, False))
    try:
        driver.get(url)
        off = wait_for(driver, menu, 60, None)
        if off:
            return "the menu differs from the headless dump: " + off
        title, description, icon = driver.execute_script(
            "return [document.title,"
            " document.querySelector('meta[name=description]').content,"
            " document.querySelector('link[rel=icon]').href];")
        if title != "Kolibrimag 06" or len(description) < 40:
            return "the page is titled %r, described %r" % (title, description)
        fetched = driver.execute_async_script(
            "const done = arguments[1];"
            "fetch(arguments[0]).then((r) => r.arrayBuffer()).then((b) => {"
            "  let s = ''; for (const c of new Uint8Array(b)) s += String.fromCharCode(c);"
            "  done(btoa(s)); }, (e) => done(''));", icon)
        window_icon = os.path.join(os.path.dirname(issue), "icons", "hicolor", "64x64", "apps",
                                   "kolibrimag.png")
        with open(window_icon, "rb") as f:
            if base64.b64decode(fetched) != f.read():
                return "the page's icon %s is not the window's" % icon
        off = fits(driver)
        if off:
            return "in the page: " + off
        driver.find_element("id", "full").click()
        full = "const f = document.fullscreenElement; const r = " \
               "document.getElementById('screen').getBoundingClientRect(); " \
               "return [f && f.id, r.left, r.top, r.width, r.height];"
        if not eventually(lambda: driver.execute_script(full) == ["box", 171, 0, 1024, 768], 30):
            return "in full screen the picture is at %s" % driver.execute_script(full)
        # The picture as it is now, read twice over: the pointer may be moving to where the
        # button was, and is drawn anew between the two reads until it stands.
        said, seen = [""], [None]

        def doubled():
            seen[0] = canvas(driver)
            w, h, pixels = driver.execute_script(SCREEN_PIXELS)
            said[0] = differences((w, h, base64.b64decode(pixels)), widened(seen[0], 2))
            return not said[0]

        if not eventually(doubled, 30, 0.2):
            return "the canvas is not the picture's pixels each twice: " + said[0]
        picture = seen[0]
        shot = os.path.join(out, "desktop-full.png")
        driver.save_screenshot(shot)
        sw, _, screen = load_dump(shot)
        apart = {}
        for name, taps in (("sharp", sharp_taps), ("smooth", smooth_taps),
                           ("nearest", nearest_taps)):
            want = scaled(picture, 1024, 768, taps)
            total = 0.0
            for (x, y), c in want.items():
                p = (y * sw + 171 + x) * 3
                total += sum(abs(screen[p + k] - c[k]) for k in range(3))
            apart[name] = total / (3 * len(want))
        if apart["sharp"] > 0.67 * min(apart["smooth"], apart["nearest"]):
            return "the full screen is not scaled sharply: off by %s on average" % ", ".join(
                "%.2f from %s" % (v, k) for k, v in apart.items())
        print("desktop: titled, described, the window's icon; at 1366x768 the picture the "
              "largest 4:3 box, in full screen 1024x768 sharp (off by %s on average)" %
              ", ".join("%.2f from %s" % (v, k) for k, v in apart.items()))
        return browser_said(driver)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


CACHED = """
const done = arguments[1];
caches.keys().then(async (names) => {
  for (const n of names) if (await (await caches.open(n)).match(arguments[0])) return done(true);
  done(false);
}, () => done(false));
"""


def offline(web, out, dumps, head):
    """A first visit in which track 3 plays; then the server goes away. A reload comes from the
    service worker's cache: the menu as natively, the CD player's listing, and track 3's first
    second as the native decoding, from the pieces kept as it played."""
    server = serve(web)
    url = "http://127.0.0.1:%d/index.html?args=x&clock=%s" % (server.server_port, CLOCK)
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile)
    first = track_file(web, 3) + ".1"
    try:
        for visit in ("first", "offline"):
            driver.get(url) if visit == "first" else driver.refresh()
            checks = [("the menu", None, dumps[0], None),
                      ("page 2", NEXT_PAGE, dumps[1], NEXT_PAGE),
                      ("the listing", CD_BUTTON, dumps[2], None),
                      ("the magazine back", "3", dumps[3], CD_BUTTON)]
            for what, at, want, pointer in checks:
                if at == "3":
                    type_keys(driver, at)
                elif at:
                    click(driver, *at)
                off = wait_for(driver, want, 60, pointer)
                if off:
                    return "%s visit: %s differs from the headless dump: %s" % (visit, what, off)
            off = lossy_differences(heard_head(driver, head), head)
            if off:
                return "%s visit: track 3's first second: %s" % (visit, off)
            if visit == "first":
                if not eventually(lambda: driver.execute_script(
                        "return !!navigator.serviceWorker.controller;"), 60):
                    return "no service worker runs the page"
                if not eventually(lambda: driver.execute_async_script(CACHED, "cd/" + first), 60):
                    return "cd/%s was not kept" % first
                server.shutdown()
                server.server_close()
            else:
                served = driver.execute_script(
                    "return performance.getEntriesByType('navigation')[0].workerStart > 0;")
                if not served:
                    return "the reload did not come through the service worker"
        driver.save_screenshot(os.path.join(out, "offline.png"))
        print("offline: with the server gone the page, the listing and track 3 as on the "
              "first visit")
        return ""
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def failure(web, out):
    """A server without the packed files: the page says what it could not load and what to do,
    with a button to try again."""
    broken = tempfile.mkdtemp(prefix="broken-", dir=out)
    for name in os.listdir(web):
        if not name.startswith("index.data"):
            os.symlink(os.path.join(web, name), os.path.join(broken, name))
    server = serve(broken)
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile)
    try:
        driver.get("http://127.0.0.1:%d/index.html" % server.server_port)
        said = "const n = document.getElementById('notice'); return n.hidden ? '' : " \
               "[n.textContent, !document.getElementById('again').hidden];"
        if not eventually(lambda: (driver.execute_script(said) or [""])[0].count("index.data"),
                          60):
            return "without index.data the page says %r" % driver.execute_script(said)
        text, again = driver.execute_script(said)
        if "újra" not in text or not again:
            return "the page says %r without what to do" % text
        driver.save_screenshot(os.path.join(out, "failure.png"))
        print("failure: the page says what it could not load and offers to try again")
        return ""
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


CACHES = """
const done = arguments[0];
caches.keys().then((names) => done(names.filter((n) => n.startsWith('kolibrimag-')).sort()),
                   () => done([]));
"""


def cache_names(driver):
    """The page's caches; None while a new page is loading (a script begun in the page that is
    going away never answers: its time-out ends the try)."""
    try:
        driver.set_script_timeout(10)
        return driver.execute_async_script(CACHES)
    except (TimeoutException, JavascriptException):
        return None


def update(web, out, menu):
    """A page run by the service worker of one build, and then a new build on the server: the
    page offers it, and once taken it runs the page with a cache of its own, the old one gone."""
    site = tempfile.mkdtemp(prefix="site-", dir=out)
    for name in os.listdir(web):
        os.symlink(os.path.join(web, name), os.path.join(site, name))
    server = serve(site)
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile)
    try:
        driver.get("http://127.0.0.1:%d/index.html?args=x&clock=%s" % (server.server_port, CLOCK))
        off = wait_for(driver, menu, 60, None)
        if off:
            return "the menu differs from the headless dump: " + off
        if not eventually(lambda: driver.execute_script(
                "return !!navigator.serviceWorker.controller;"), 60):
            return "no service worker runs the page"
        old = eventually(lambda: cache_names(driver), 60)
        # The next build: another version in its service worker and its list.
        with open(os.path.join(web, "build.json")) as f:
            version = re.search(r'"version": "([0-9a-f]+)"', f.read()).group(1)
        for name in ("sw.js", "build.json"):
            with open(os.path.join(web, name)) as f:
                text = f.read().replace(version, "0" * len(version))
            os.remove(os.path.join(site, name))
            with open(os.path.join(site, name), "w") as f:
                f.write(text)
        driver.refresh()
        if not eventually(lambda: driver.execute_script(
                "return !document.getElementById('update').hidden;"), 60):
            return "the page does not offer the new build"
        driver.find_element("id", "update").click()
        new = ["kolibrimag-" + "0" * len(version)]
        if not eventually(lambda: cache_names(driver) == new, 60):
            return "after the new build the caches are %s (before %s)" % (
                cache_names(driver), old)
        off = wait_for(driver, menu, 60, None)
        if off:
            return "the new build's menu differs from the headless dump: " + off
        print("update: the new build offered, taken, its cache in place of %s" % old)
        return ""
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


def restart(url, out, dumps):
    """The exit button ends the magazine (its closing picture, then a click): the page says so
    and offers to start again, which brings the magazine back."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile)
    try:
        driver.get(url)
        for what, at, want in (("the menu", None, dumps[0]),
                               ("the closing picture", EXIT_BUTTON, dumps[1])):
            if at:
                click(driver, *at)
            off = wait_for(driver, want, 60, at)
            if off:
                return "%s differs from the headless dump: %s" % (what, off)
        click(driver, 320, 240)
        said = "const n = document.getElementById('notice'); " \
               "return n.hidden ? '' : n.textContent;"
        if not eventually(lambda: "véget ért" in driver.execute_script(said), 60):
            return "after the end the page says %r" % driver.execute_script(said)
        driver.save_screenshot(os.path.join(out, "restart-ended.png"))
        driver.find_element("id", "again").click()
        off = wait_for(driver, dumps[0], 60, None)
        if off:
            return "after the new start the menu differs from the headless dump: " + off
        print("restart: the end said on the page, a new start brings the menu back")
        return browser_said(driver)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def headless_run(issue, data, script, vesa):
    """The native shell on the headless host with `script`, its files in `data`; the dump."""
    shot = os.path.join(data, "shot.png")
    path = os.path.join(data, "script.txt")
    with open(path, "w") as f:
        f.write(script + "shot " + shot + "\n")
    env = dict(os.environ, KOLIBRI_HOST="headless", KOLIBRI_SCRIPT=path, KOLIBRI_CLOCK=CLOCK,
               KOLIBRI_CD="none", KOLIBRI_DATA=data, KOLIBRI_VESA="1" if vesa else "0",
               KOLIBRI_TIME_LIMIT="12")
    subprocess.run([os.path.join(issue, "kolibrimag"), "x"], cwd=issue, env=env,
                   capture_output=True)
    return load_dump(shot)


def storage_survives_a_reload(url, issue, out):
    """Without a VESA BIOS the magazine asks for the card and writes the answer to km.cfg; the
    page keeps it in the browser's storage, so that a reload goes straight to the menu."""
    data = tempfile.mkdtemp(prefix="web-storage-", dir=out)
    asks = headless_run(issue, data, "wait 1000\n", False)
    chosen = headless_run(issue, data, "wait 1000\ntype O\nwait 9000\n", False)
    again = headless_run(issue, data, "wait 6000\n", False)
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile)
    try:
        driver.get(url + "&vesa=0")
        off = wait_for(driver, asks, 60, None)
        if off:
            return "the adapter menu differs from the headless dump: " + off
        ActionChains(driver).send_keys("O").perform()
        off = wait_for(driver, chosen, 60, None)
        if off:
            return "the menu after the card's choice differs from the headless dump: " + off
        # What the programs write is stored a moment after.
        if not eventually(lambda: driver.execute_script("return window.kolibriSaved || 0;"), 60):
            return "km.cfg was never stored"
        driver.refresh()
        off = wait_for(driver, again, 60, None)
        driver.save_screenshot(os.path.join(out, "storage-reload.png"))
        if off:
            return "after the reload the menu differs from the headless dump: " + off
        stored = driver.execute_script(
            "return Array.from(FS.readFile('/data/km.cfg')).map((c) => c.toString(16));")
        if stored != ["4f", "d", "a"]:
            return "km.cfg holds %s" % stored
        print("storage: km.cfg kept across a reload, the menu straight away")
        return ""
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def a_bad_setting_is_said_on_the_page(url, out):
    """The page's settings go through the native programs' parser: a date that does not exist
    is refused with the same line, shown on the page."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile)
    try:
        driver.get(url.replace(CLOCK, "1997-02-31T10:00:00"))
        want = ("KOLIBRI_CLOCK must be a date and time from 1980 to 2099 as "
                "YYYY-MM-DDTHH:MM:SS (not '1997-02-31T10:00:00')")
        said = lambda: driver.execute_script(
            "return document.getElementById('status').textContent;")
        if not eventually(lambda: want in said(), 60):
            return "the page says %r" % said()
        print("settings: a date that does not exist is refused on the page")
        return ""
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    web, issue, out, sound_head = (os.path.abspath(a) for a in sys.argv[1:5])
    os.makedirs(out, exist_ok=True)
    server = serve(web)
    url = "http://127.0.0.1:%d/index.html?args=x&clock=%s" % (server.server_port, CLOCK)
    head = native_head(web, out, sound_head, 3)
    dumps = {name: headless_dumps(issue, out, name, steps, disc)
             for name, (steps, disc) in RUNS.items()}
    ending = headless_dumps(issue, out, "restart", [step(6000), step(1000, click=EXIT_BUTTON)],
                            False)
    checks = [(name, functools.partial(browse, url, out, name, steps, dumps[name], head))
              for name, (steps, _) in RUNS.items()]
    checks += [("phone", functools.partial(phone, url, out, dumps["cd"], head)),
               ("desktop", functools.partial(desktop, url, out, dumps["article"][0], issue)),
               ("offline", functools.partial(offline, web, out, dumps["cd"], head)),
               ("restart", functools.partial(restart, url, out, ending)),
               ("failure", functools.partial(failure, web, out)),
               ("update", functools.partial(update, web, out, dumps["article"][0])),
               ("storage", functools.partial(storage_survives_a_reload, url, issue, out)),
               ("settings", functools.partial(a_bad_setting_is_said_on_the_page, url, out))]
    passed = failed = 0
    for name, check in checks:
        off = check()
        if off:
            print("%s: %s" % (name, off))
            failed += 1
        else:
            passed += 1
    server.shutdown()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
