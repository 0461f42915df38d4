#!/usr/bin/python3
"""The page, segra.html, in headless Chromium driven by Selenium.

The page is loaded from disk, as a user opens it. Every test ends by checking
that the page asked for nothing but itself and the blob: URLs it makes: the
DevTools Network events of the page (Chrome's performance log) list every
request it made, and the browser log would show any request the page's
security policy refused.

    test_page.py --page build/web/segra.html --tool build/cli/segra --examples examples --work DIR
"""

import argparse
import json
import pathlib
import random
import re
import subprocess
import sys
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
LINE = 18  # px: the editors' line height (--line in style.css)


JOBS = pathlib.Path(__file__).resolve().parents[1] / "jobs"
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(JOBS))
from fingerprint import NAMES as SAME_PLAN_JOBS, fingerprint  # noqa: E402


def long_job_csv(pieces, quantity, seed, mitred=True):
    """A cut list of `pieces` pieces, `quantity` of each length, every second
    line mitred (or none)."""
    rng = random.Random(seed)
    rows, n, i = ["length,quantity,angle1,angle2,label"], 0, 0
    while n < pieces:
        q = min(quantity, pieces - n)
        angle = 45 if mitred and i % 2 == 0 else 90
        rows.append(f"{rng.randint(200, 2900)},{q},{angle},{angle},P{i + 1}")
        n += q
        i += 1
    return "\n".join(rows) + "\n"


class Page(unittest.TestCase):
    """One browser for all the tests; the page is loaded once and reused."""

    @classmethod
    def setUpClass(cls):
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,800"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.page_url = pathlib.Path(ARGS.page).resolve().as_uri()
        cls.work = pathlib.Path(ARGS.work)
        cls.work.mkdir(parents=True, exist_ok=True)
        cls.examples = pathlib.Path(ARGS.examples)
        cls.load()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    @classmethod
    def load(cls):
        cls.driver.get(cls.page_url)
        cls.driver.set_script_timeout(60)
        cls.driver.execute_async_script("window.segraPage.ready.then(arguments[0], arguments[0]);")

    def tearDown(self):
        self.assert_no_request()

    # ------------------------------------------------------------ helpers

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def paste(self, list_id, text):
        """Puts text into a list as a paste does: the value, then an input event."""
        self.js("const a = document.getElementById(arguments[0]); a.value = arguments[1];"
                "a.dispatchEvent(new Event('input', {bubbles: true}));", list_id, text)

    def set_setting(self, key, text):
        field = self.driver.find_element(By.ID, "setting-" + key)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.DELETE)
        field.send_keys(text)

    def open_example(self):
        self.driver.find_element(By.ID, "example").click()

    def solve(self, timeout=120):
        runs = self.js("return segraPage.runs")
        self.driver.find_element(By.ID, "solve").click()
        WebDriverWait(self.driver, timeout, 0.05).until(lambda d: self.js("return segraPage.runs") > runs)
        return self.js("return segraPage.result")

    def tool_plan(self, *arguments):
        """The command-line tool's plan JSON for the same job."""
        if not ARGS.tool:
            self.skipTest("the command-line tool is not built (SEGRA_CLI=OFF)")
        out = self.work / "tool-plan.json"
        subprocess.run([ARGS.tool, "solve", *arguments, "--json", str(out), "-q"], check=True,
                       stdout=subprocess.DEVNULL)
        return json.loads(out.read_text(encoding="utf-8"))

    def assert_no_request(self):
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.requestWillBeSent", "Network.webSocketCreated"):
                urls.append(message["params"].get("request", message["params"]).get("url"))
        foreign = [u for u in urls if u != self.page_url and not u.startswith("blob:")]
        self.assertEqual(foreign, [], "the page asked for something other than itself")
        refused = [e["message"] for e in self.driver.get_log("browser") if "Content Security Policy" in e["message"]]
        self.assertEqual(refused, [], "the page tried a request its policy refused")

    def plan_file(self, kind):
        return self.driver.execute_async_script(
            "segraPage.planFile(arguments[0]).then(arguments[1], e => arguments[1](String(e)));", kind)

    def assert_same_plan(self, page, tool):
        mine = json.loads(self.plan_file("json"))
        for part in ("bars", "unplaced", "totals", "lower_bound"):
            self.assertEqual(mine[part], tool[part], part)
        self.assertEqual(page["check"], [])
        bars = tool["totals"]["bars"]
        self.assertIn(f"{bars} bars", self.driver.find_element(By.ID, "summary").text)

    # -------------------------------------------------------------- tests

    def test_plan_equals_the_tools_plan(self):
        # The improvement search without a time limit stops on its work
        # budget alone, so the page and the tool do exactly the same work.
        cuts = self.examples / "window-frames-cuts.csv"
        stock = self.examples / "window-frames-stock.csv"
        cases = [
            ("lists pasted, settings typed", None,
             [str(cuts), str(stock), "--kerf", "4", "--profile-height", "60", "--trim", "10",
              "--min-remnant", "500", "--effort", "2", "--time-limit", "0"]),
            ("job file opened", self.examples / "window-frames.json",
             [str(self.examples / "window-frames.json"), "--time-limit", "0"]),
        ]
        for name, job_file, tool_arguments in cases:
            with self.subTest(name):
                if job_file:
                    self.driver.find_element(By.ID, "open-file").send_keys(str(job_file.resolve()))
                    WebDriverWait(self.driver, 10).until(
                        lambda d: d.find_element(By.ID, "job-name").get_attribute("value").startswith("window frames"))
                else:
                    self.paste("cuts", "")
                    self.paste("stock", "")
                    for setting, value in (("kerf", "4"), ("profile_height", "60"), ("trim", "10"),
                                           ("min_remnant", "500"), ("effort", "2")):
                        self.set_setting(setting, value)
                    self.paste("cuts", cuts.read_text(encoding="utf-8"))
                    self.paste("stock", stock.read_text(encoding="utf-8"))
                self.set_setting("time_limit", "0")
                page = self.solve()
                self.assertTrue(page["ok"], page.get("errors"))
                self.assert_same_plan(page, self.tool_plan(*tool_arguments))

    def test_each_job_of_the_same_plan_table_gives_the_tools_plan(self):
        # The job files the engine's entries, the tool and the Python module
        # compare themselves on (tests/cli/same_plan_test.cpp).
        # Their settings (a length search, groups) would stay in the page for
        # the next test: the example puts every setting back.
        self.addCleanup(self.open_example)
        for name in SAME_PLAN_JOBS:
            with self.subTest(name):
                job = JOBS / f"{name}.json"
                self.driver.find_element(By.ID, "open-file").send_keys(str(job.resolve()))
                WebDriverWait(self.driver, 10).until(
                    lambda d: d.find_element(By.ID, "job-name").get_attribute("value") == name)
                page = self.solve()
                self.assertTrue(page["ok"], page.get("errors"))
                tool = self.tool_plan(str(job))
                self.assertTrue(tool["bars"])
                self.assertEqual(fingerprint(json.loads(self.plan_file("json"))), fingerprint(tool))

    def test_reader_message_shows_beside_its_row(self):
        # Each row as the tool sees it: the message is the tool's, beside the row it names.
        self.open_example()
        stock = self.examples / "window-frames-stock.csv"
        many = "".join(f"{1000 + k},1\n" for k in range(14))
        cases = [
            ("zero length", "length,quantity\n1800,2\n0,1\n"),
            ("angle past 180", "length,quantity,angle1\n1200,1,190\n"),
            ("quantity in words", "length,quantity\n900,2\n800,1\n700,two\n"),
            ("row below the fold", "length,quantity\n" + many + "-5,1\n"),
        ]
        for name, text in cases:
            with self.subTest(name):
                bad = self.work / "bad-cuts.csv"
                bad.write_text(text, encoding="utf-8")
                if ARGS.tool:
                    said = subprocess.run([ARGS.tool, "solve", str(bad), str(stock), "-q"],
                                          capture_output=True, text=True).stderr.strip()
                    # "segra: FILE:LINE: FIELD: MESSAGE"
                    found = re.search(r"bad-cuts\.csv:(\d+): (.*)$", said)
                    self.assertIsNotNone(found, said)
                    line, message = int(found.group(1)), found.group(2)
                else:
                    self.skipTest("the command-line tool is not built (SEGRA_CLI=OFF)")
                area = self.driver.find_element(By.ID, "cuts")
                area.clear()
                area.send_keys(text)
                runs = self.js("return segraPage.runs")
                self.driver.find_element(By.ID, "solve").click()
                self.assertEqual(self.js("return segraPage.runs"), runs, "a job with faults must not run")
                # Beside the row: level with the row's line in the textarea, scrolled as it is.
                where = ("const a = document.getElementById('cuts');"
                         "const m = document.querySelector(`#cuts ~ .row-messages .row-message[data-line='${arguments[0]}']`);"
                         "if (!m) return null;"
                         "return [m.title, m.getBoundingClientRect().top,"
                         " a.getBoundingClientRect().top + 5 + (arguments[0] - 1) * arguments[1] - a.scrollTop];")
                shown = WebDriverWait(self.driver, 5).until(lambda d: self.js(where, line, LINE))
                self.assertEqual(shown[0], message)
                self.assertAlmostEqual(shown[1], shown[2], delta=2)
                self.assertIn(message, self.driver.find_element(By.ID, "cuts-error").text)

    def test_stop_reaches_the_engine_within_a_second_and_ends_with_a_checked_plan(self):
        self.open_example()
        # Square cuts: the bound that every plan gets at the end of a run is
        # quick for them (for mitred pieces it takes seconds on 20000 pieces).
        self.paste("cuts", long_job_csv(20000, 20, seed=7, mitred=False))
        self.paste("stock", "length,quantity\n6000,20000\n")
        self.set_setting("effort", "1")
        self.set_setting("time_limit", "0")
        runs = self.js("return segraPage.runs")
        self.driver.find_element(By.ID, "solve").click()
        # Stop once the run holds a plan for every piece.
        WebDriverWait(self.driver, 120, 0.05).until(
            lambda d: self.js("const e = segraPage.lastEvent; return !!e && e.best_bars > 0 && e.best_unplaced === 0")
            or self.js("return segraPage.runs") > runs)
        self.assertEqual(self.js("return segraPage.runs"), runs, "the run ended before Stop could be pressed")
        pressed = time.monotonic()
        self.driver.find_element(By.ID, "stop").click()
        WebDriverWait(self.driver, 30, 0.02).until(lambda d: self.js("return segraPage.runs") > runs)
        waited = time.monotonic() - pressed
        page = self.js("return segraPage.result")
        print(f"\nStop: the engine learnt of it after {page['stop_seen_ms']} ms; the plan showed after "
              f"{waited:.2f} s ({page['stop_ms']:.0f} ms in the page; run {page['seconds']:.2f} s, "
              f"outputs {page['output_seconds']:.2f} s)", file=sys.stderr)
        self.assertTrue(page["stopped"])
        # The run ends at the engine's next check after Stop. What follows it,
        # the proven lower bound segra_io computes for every finished plan,
        # takes over a second on 20000 pieces in the page and is not timed here.
        self.assertLess(page["stop_seen_ms"], 1000)
        self.assertEqual(page["summary"]["pieces_unplaced"], 0)
        self.assertEqual(page["summary"]["pieces_placed"], 20000)
        self.assertEqual(page["check"], [])
        self.assertIn(f"{page['summary']['bars']} bars", self.driver.find_element(By.ID, "summary").text)

    def test_diagram_of_a_large_plan_draws_only_what_is_in_view(self):
        self.open_example()
        self.paste("cuts", long_job_csv(2000, 2, seed=3))
        self.paste("stock", "length,quantity\n6000,2000\n")
        self.set_setting("time_limit", "0")
        # The drawing is under test, not the search (tens of seconds on 2000
        # mitred pieces in the page): the strategies' plan is as large. The
        # page keeps its settings, so the search is switched on again after.
        improve = self.driver.find_element(By.ID, "setting-improve")
        if improve.is_selected():
            improve.click()
            self.addCleanup(improve.click)
        page = self.solve()
        self.assertLess(page["render_ms"], 2000)
        bands = page["summary"]["bars"]
        drawn = len(self.driver.find_elements(By.CSS_SELECTOR, "#diagram svg"))
        self.assertLess(drawn, 40, "every bar drawn at once")
        # Scrolled to the end, the last bars are drawn there.
        self.js("const d = document.getElementById('diagram'); d.scrollTop = d.scrollHeight;")
        WebDriverWait(self.driver, 2).until(lambda d: self.js(
            "const d = document.getElementById('diagram'); const r = d.getBoundingClientRect();"
            "return [...d.querySelectorAll('svg')].some(s => { const b = s.getBoundingClientRect();"
            " return b.bottom > r.top && b.top < r.bottom; });"))
        self.assertGreater(bands, 40)

    def test_reload_keeps_the_job(self):
        self.open_example()
        self.paste("cuts", "length,quantity,label\n1234,3,kept\n")
        self.set_setting("kerf", "3")
        time.sleep(0.5)  # the page saves a quarter of a second after the last change
        self.load()
        self.assertEqual(self.driver.find_element(By.ID, "cuts").get_attribute("value"),
                         "length,quantity,label\n1234,3,kept\n")
        self.assertEqual(self.driver.find_element(By.ID, "setting-kerf").get_attribute("value"), "3")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--tool", default="")
    parser.add_argument("--examples", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    if not pathlib.Path(ARGS.page).is_file():
        sys.exit(f"{ARGS.page}: no page; build it first (./do web)")
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
