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

CLOCK = "1997-03-05T09:05:07"
NEXT_PAGE = (380, 440)


def article_row():
    # The first row of the left column on the first page: an article.
    return (100, 166)


def fractal_row(n):
    # View n of the fractal column, page 4.
    return (100, 100 + 20 * (n + 3) + 8)


# Each run: the steps (a click, or None for the screen the page starts at) and the wait after
# each in the headless script, long enough for the step to settle there.
RUNS = {
    "article": [(None, 6000), (article_row(), 1500)],
    "fractal": [(None, 6000), (NEXT_PAGE, 400), (NEXT_PAGE, 400), (NEXT_PAGE, 400),
                (fractal_row(2), 3000)],
}


def read_ppm(data):
    # P6 with a maxval of 255, as pngtopnm writes an RGB dump.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[at + 1:]


def load_dump(path):
    ppm = subprocess.run(["pngtopnm", path], check=True, capture_output=True).stdout
    return read_ppm(ppm)


def headless_dumps(issue, out, name, steps):
    """Runs the native shell on the headless host with the run's script; returns the dumps."""
    work = tempfile.mkdtemp(prefix="web-" + name + "-", dir=out)
    script = []
    shots = []
    for i, (click, wait) in enumerate(steps):
        if click:
            script.append("click %d %d" % click)
        script.append("wait %d" % wait)
        shot = os.path.join(work, "step%d.png" % i)
        script.append("shot " + shot)
        shots.append(shot)
    script_path = os.path.join(work, "script.txt")
    with open(script_path, "w") as f:
        f.write("\n".join(script) + "\n")
    env = dict(os.environ, KOLIBRI_HOST="headless", KOLIBRI_SCRIPT=script_path,
               KOLIBRI_CLOCK=CLOCK, KOLIBRI_CD="none", KOLIBRI_DATA=work,
               KOLIBRI_TIME_LIMIT=str(sum(w for _, w in steps) / 1000 + 1))
    subprocess.run([os.path.join(issue, "kolibrimag"), "x"], cwd=issue, env=env,
                   capture_output=True)
    return [load_dump(s) for s in shots]


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(Quiet, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for a in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
              "--window-size=1000,800"]:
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


def wait_for(driver, want, limit, pointer):
    end = time.time() + limit
    off = "nothing shown"
    while time.time() < end:
        off = differences(canvas(driver), want, pointer)
        if not off:
            return ""
        time.sleep(0.2)
    return off


def browse(url, out, name, steps, dumps):
    """One visit of the page through the run's steps; returns what went wrong, or ""."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=out)
    driver = browser(profile)
    try:
        started = time.time()
        driver.get(url)
        for i, ((where, _), want) in enumerate(zip(steps, dumps)):
            if where:
                # A user's pause: the screen is up, and the program at its wait for input.
                time.sleep(1.0)
                click(driver, *where)
            off = wait_for(driver, want, 30, where)
            driver.save_screenshot(os.path.join(out, "%s-step%d.png" % (name, i)))
            if off:
                return "step %d differs from the headless dump: %s" % (i, off)
            print("%s: step %d equals the headless dump after %.1f s" %
                  (name, i, time.time() - started))
        for entry in driver.get_log("browser"):
            if entry["level"] == "SEVERE" and "favicon" not in entry["message"]:
                return "the browser said: " + entry["message"]
        return ""
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    web, issue, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    server = serve(web)
    url = "http://127.0.0.1:%d/index.html?args=x&clock=%s" % (server.server_port, CLOCK)
    passed = failed = 0
    for name, steps in RUNS.items():
        dumps = headless_dumps(issue, out, name, steps)
        # A second visit when the first went wrong: a click that the program's own polling
        # missed in real time is the program's, not the page's (the first try's fault is said).
        for attempt in (1, 2):
            off = browse(url, out, name, steps, dumps)
            if not off:
                break
            print("%s: try %d: %s" % (name, attempt, off))
        if off:
            failed += 1
        else:
            passed += 1
    server.shutdown()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
