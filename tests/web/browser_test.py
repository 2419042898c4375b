#!/usr/bin/python3
"""The page in a real browser against the headless host, pixel for pixel.

    browser_test.py WEB-DIR ISSUE-DIR OUT-DIR

Serves WEB-DIR on the loopback address, opens the page in headless Chromium and goes through
scripts whose every step the native headless host has dumped: the canvas must show each dump
exactly, within a time limit. The screenshots of the browser are left in OUT-DIR.
"""
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

CLOCK = "1997-03-05T09:05:07"
NEXT_PAGE = (380, 440)


CD_BUTTON = (50, 440)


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
    capture = None
    if disc:
        # The drive service of its own, its audio into a WAV file instead of the speakers.
        runtime = tempfile.mkdtemp(prefix="xdg-", dir=out)
        capture = os.path.join(runtime, "capture.wav")
        env.update(KOLIBRI_CD=os.path.join(issue, "cd", "disc.cue"), XDG_RUNTIME_DIR=runtime,
                   KOLIBRI_CD_CAPTURE=capture, KOLIBRI_CD_IDLE="2")
    subprocess.run([os.path.join(issue, "kolibrimag"), "x"], cwd=issue, env=env,
                   capture_output=True)
    dumps = [load_dump(s) for s in shots]
    if not disc:
        return dumps, None
    # The play's first second as the service heard it, then a STOP from a player of its own.
    def captured():
        if os.path.exists(capture):
            with open(capture, "rb") as f:
                got = f.read()[44:44 + 176400]
            if len(got) == 176400:
                return got
        return None

    head = eventually(captured, 60, 0.2) or b""
    stop = os.path.join(work, "stop.txt")
    with open(stop, "w") as f:
        f.write("wait 200\ntype 0\nkey Enter\n")
    subprocess.run([os.path.join(issue, "krg.prg")], cwd=issue,
                   env=dict(env, KOLIBRI_SCRIPT=stop, KOLIBRI_TIME_LIMIT="5"),
                   capture_output=True)
    return dumps, head


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(Quiet, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile, size="1000,800"):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for a in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
              "--window-size=" + size]:
        options.add_argument(a)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)


CANVAS_PIXELS = """
const c = document.getElementById('screen');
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
    r = driver.execute_script(
        "const r = document.getElementById('screen').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")
    point = {"x": r[0] + (x + 0.5) * r[2] / 640, "y": r[1] + (y + 0.5) * r[3] / 480}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart",
                                                        "touchPoints": [point]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def canvas_scale(driver):
    w, h = driver.execute_script(
        "const r = document.getElementById('screen').getBoundingClientRect();"
        "return [r.width, r.height];")
    return w / 640, h / 480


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


def music_plays_on_and_stops(driver, steps, dumps, head):
    """After the player has returned: the play's first second is what the native drive played,
    and the drive's audio goes on reaching the page; a second start of the player lists the disc
    again, and its STOP ends the audio."""
    if len(head) < 176400:
        return "the native drive service played %d bytes" % len(head)
    def whole_head():
        heard = base64.b64decode(driver.execute_script(HEAD))
        return heard if len(heard) >= len(head) else None

    # The page hears the play's first second as it arrives.
    heard = eventually(whole_head, 60) or base64.b64decode(driver.execute_script(HEAD))
    if heard != head:
        at = next((i for i in range(min(len(heard), len(head))) if heard[i] != head[i]),
                  min(len(heard), len(head)))
        return ("the play's first second differs from the native drive's at frame %d "
                "(%d bytes against %d)" % (at // 4, len(heard), len(head)))
    # A second of music more reaches the page while the reader is back in the magazine.
    before = cd_frames(driver)
    if not eventually(lambda: cd_frames(driver) - before >= 44100, 60):
        return "%d frames of music back in the magazine" % (cd_frames(driver) - before)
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
    print("cd: the play's first second as natively; a second of music more back in the "
          "magazine; none after STOP")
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
        if touch and canvas_scale(driver) != (2, 2):
            return "the canvas is at %gx%g, not twice its size" % canvas_scale(driver)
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
        for entry in driver.get_log("browser"):
            if entry["level"] == "SEVERE" and "favicon" not in entry["message"]:
                return "the browser said: " + entry["message"]
        return ""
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
    web, issue, out = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(out, exist_ok=True)
    server = serve(web)
    url = "http://127.0.0.1:%d/index.html?args=x&clock=%s" % (server.server_port, CLOCK)
    passed = failed = 0
    for name, (steps, disc) in RUNS.items():
        dumps, head = headless_dumps(issue, out, name, steps, disc)
        off = browse(url, out, name, steps, dumps, head)
        if off:
            print("%s: %s" % (name, off))
            failed += 1
        else:
            passed += 1
    off = a_bad_setting_is_said_on_the_page(url, out)
    if off:
        print("settings: " + off)
        failed += 1
    else:
        passed += 1
    off = storage_survives_a_reload(url, issue, out)
    if off:
        print("storage: " + off)
        failed += 1
    else:
        passed += 1
    server.shutdown()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
