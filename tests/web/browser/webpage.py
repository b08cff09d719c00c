"""Shared helpers of the browser tests of the web remote's page.

A group of cases starts the real program (build/quilvane) once, in a private
home with its own ports, and one headless chromium driven through
chromedriver; the cases then use the page as a person would and check what
the page shows, which requests it sends and what the program did.
The program is in program.py, the clips, pictures and X server in media.py;
this module hands them on, so that a group imports only this one.
"""

import json
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

from media import XServer, make_clip, near, write_png  # noqa: F401 - for the groups
from program import BUILD_DIR, PROGRAM, Program, wait_until  # noqa: F401 - for the groups

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SKIP_CODE = 77  # ctest's SKIP_RETURN_CODE for these tests
ONE_POLL = 2.0  # one 543 ms poll interval and the round trips around it, in seconds

ARTIFACTS = os.path.join(BUILD_DIR, "artifacts")

BROWSER_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
]

XSS_NAME = "<img src=x onerror=alert(1)>"


def run_group():
    """Runs the test cases of the calling module; skips (77) without a browser."""
    missing = [p for p in (CHROMIUM, CHROMEDRIVER) if not os.access(p, os.X_OK)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("SKIP: no browser to drive: missing " + ", ".join(missing))
        sys.exit(SKIP_CODE)
    if not os.access(PROGRAM, os.X_OK):
        print("no program at %r (QUILVANE_BUILD_DIR)" % PROGRAM)
        sys.exit(1)
    unittest.main(module="__main__", verbosity=2)


class Browser:
    """One headless chromium; every request it sends is recorded."""

    def __init__(self, width=1280, height=800, profile=None):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = profile or tempfile.mkdtemp(prefix="qv-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in BROWSER_FLAGS:
            options.add_argument(flag)
        options.add_argument("--user-data-dir=" + self.profile)
        options.add_argument("--window-size=%d,%d" % (width, height))
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_window_size(width, height)
        self.sent = []  # every request seen: dicts of method, url, path, headers, body
        self.console = []

    def quit(self, keep_profile=False):
        self.driver.quit()
        if not keep_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    # -- requests

    def collect(self):
        """Moves the requests the browser sent since the last call into `sent`."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") != "Network.requestWillBeSent":
                continue
            request = message["params"]["request"]
            url = request["url"]
            path = re.sub(r"^[a-z]+://[^/]+", "", url)
            self.sent.append({"method": request["method"], "url": url, "path": path,
                              "headers": {k.lower(): v for k, v in request["headers"].items()},
                              "body": request.get("postData")})
        self.console += self.driver.get_log("browser")
        return self.sent

    def mark(self):
        """A position in the request record, for `since`."""
        self.collect()
        return len(self.sent)

    def since(self, mark, path_prefix=None):
        self.collect()
        return [r for r in self.sent[mark:]
                if path_prefix is None or r["path"].startswith(path_prefix)]

    def console_has(self, text):
        """Some line of the browser's console so far holds `text`."""
        self.collect()
        return any(text in line["message"] for line in self.console)

    def commands_since(self, mark):
        """The JSON bodies of the /Command requests sent since `mark`."""
        return [json.loads(r["body"]) for r in self.since(mark, "/Command")
                if r["method"] == "POST"]

    def wait_command(self, mark, verb, timeout=3.0):
        """The first /Command with `verb` sent since `mark`, or None."""
        def find():
            for c in self.commands_since(mark):
                if c.get("verb") == verb:
                    return c
            return None
        return wait_until(find, timeout)

    # -- page

    def open(self, url):
        self.driver.get(url)

    def by_id(self, element_id):
        return self.driver.find_element("id", element_id)

    def text(self, element_id):
        return self.by_id(element_id).text.strip()

    def shown(self, element_id):
        """What an element shows: its text, or a field's value."""
        return self.text(element_id) or self.value(element_id) or ""

    def value(self, element_id):
        return self.by_id(element_id).get_attribute("value")

    def set_value(self, element_id, value):
        """Types `value` into a field, replacing what it held, and lets it change."""
        field = self.by_id(element_id)
        self.driver.execute_script(
            "arguments[0].value = arguments[1];"
            "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));"
            "arguments[0].dispatchEvent(new Event('change', {bubbles: true}));",
            field, str(value))

    def click(self, element_id):
        self.by_id(element_id).click()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def tab(self, name):
        """Opens a tab by the text of its tab in the tab bar."""
        for element in self.driver.find_elements(
                "xpath", "//*[normalize-space(text())=%s]" % xpath_text(name)):
            if element.is_displayed():
                element.click()
                return
        raise AssertionError("no tab named %r" % name)

    def rows(self, table_id):
        """The cell texts of every row of a table (or its body) with this id."""
        return self.js(
            "const t = document.getElementById(arguments[0]);"
            "return Array.from(t.querySelectorAll('tr')).filter(r => r.querySelector('td'))"
            ".map(r => Array.from(r.querySelectorAll('td')).map(c => c.textContent.trim()));",
            table_id)

    def row(self, table_id, first_cell):
        rows = self.driver.find_elements(
            "xpath", "//*[@id=%s]//tr[td[1][normalize-space()=%s]]"
            % (xpath_text(table_id), xpath_text(first_cell)))
        if not rows:
            raise AssertionError("no row %r in %s: %r" % (first_cell, table_id,
                                                          self.rows(table_id)))
        return rows[0]

    def pick(self, table_id, first_cell):
        self.row(table_id, first_cell).click()

    def wait_rows(self, table_id, first_cell, present=True, timeout=ONE_POLL + 3):
        return wait_until(lambda: any(r and r[0] == first_cell for r in self.rows(table_id))
                          == present, timeout)

    def alert(self, timeout=3.0):
        """The open alert, prompt or confirm, or None."""
        from selenium.common.exceptions import NoAlertPresentException

        def current():
            try:
                a = self.driver.switch_to.alert
                a.text  # noqa: B018 - raises when there is none
                return a
            except NoAlertPresentException:
                return None
        return wait_until(current, timeout)

    def field(self, label):
        """The input, select or text area a label text names (inside an open dialog)."""
        found = self.js(
            "const want = arguments[0];"
            "for (const l of document.querySelectorAll('label')) {"
            "  const t = l.textContent.trim().replace(/:$/, '');"
            "  if (!l.offsetParent || t !== want.replace(/:$/, '')) continue;"
            "  if (l.htmlFor) return document.getElementById(l.htmlFor);"
            "  const inner = l.querySelector('input,select,textarea'); if (inner) return inner;"
            "  let n = l.nextElementSibling;"
            "  while (n && !n.matches('input,select,textarea')) {"
            "    const d = n.querySelector('input,select,textarea'); if (d) return d;"
            "    n = n.nextElementSibling; }"
            "  if (n) return n;"
            "}"
            "return null;", label)
        if found is None:
            raise AssertionError("no field labelled %r" % label)
        return found

    def set_field(self, label, value):
        element = self.field(label)
        self.js("arguments[0].value = arguments[1];"
                "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));"
                "arguments[0].dispatchEvent(new Event('change', {bubbles: true}));",
                element, str(value))

    def choose(self, label, option_text):
        """Chooses the entry of a labelled choice list whose text is `option_text`."""
        from selenium.webdriver.support.ui import Select
        Select(self.field(label)).select_by_visible_text(option_text)

    def dialog(self, title, timeout=3.0):
        """The shown dialog (an element with the dialog role, a dialog
        element, or one whose class names a dialog) whose title is `title`,
        or None."""
        return wait_until(lambda: self.js(
            "const want = arguments[0];"
            "const boxes = document.querySelectorAll("
            "  '[role=dialog],dialog,.dialog,.modal');"
            "for (const d of boxes) {"
            "  if (!d.getClientRects().length) continue;"
            "  for (const t of d.querySelectorAll('h1,h2,h3,h4,header,.title,legend,span,div'))"
            "    if (t.children.length === 0 && t.textContent.trim() === want) return d;"
            "}"
            "return null;", title), timeout)

    def confirm_dialog(self, title):
        """Presses the button of the open dialog that saves ("dlg-save") or
        takes the choice ("pick-ok")."""
        dialog = self.dialog(title)
        if dialog is None:
            raise AssertionError("no dialog %r" % title)
        for b in dialog.find_elements("css selector", "#dlg-save, #pick-ok"):
            if b.is_displayed():
                b.click()
                return
        raise AssertionError("no save button in dialog %r" % title)

    def click_outside(self):
        """Clicks the page's top left corner, outside any centred dialog."""
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(3, 3).click()
        actions.perform()

    def double_click_row(self, table_id, first_cell):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).double_click(self.row(table_id, first_cell)).perform()

    def pick_in_dialog(self, title, name):
        """Chooses `name` in a pick dialog and presses its choosing button."""
        dialog = self.dialog(title)
        if dialog is None:
            raise AssertionError("no dialog %r" % title)
        choice = self.js(
            "const d = arguments[0], want = arguments[1];"
            "for (const s of d.querySelectorAll('select')) {"
            "  for (const o of s.options) if (o.text.trim() === want) {"
            "    s.value = o.value; s.dispatchEvent(new Event('change', {bubbles: true}));"
            "    return 'chosen'; } }"
            "for (const e of d.querySelectorAll('tr,li,option,div')) {"
            "  if (e.children.length <= 1 && e.textContent.trim() === want) return e; }"
            "return null;", dialog, name)
        if choice is None:
            raise AssertionError("no %r in dialog %r" % (name, title))
        if choice != "chosen":
            choice.click()
        self.confirm_dialog(title)

    def button(self, text):
        """A displayed button with this text."""
        for b in self.driver.find_elements(
                "xpath", "//button[normalize-space()=%s] | //input[@type='button' and @value=%s]"
                % (xpath_text(text), xpath_text(text))):
            if b.is_displayed():
                return b
        raise AssertionError("no button %r" % text)

    def visible_text(self):
        return self.js("return document.body.innerText;")

    def viewport(self, width, height):
        """Makes the page's viewport exactly width x height CSS pixels."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def shot(self, name):
        """A picture of the whole page (beyond the viewport when it is
        longer) into the artifacts folder."""
        import base64
        os.makedirs(ARTIFACTS, exist_ok=True)
        size = self.driver.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
        # The page is laid out without its scroll bar for the picture: as
        # wide as the window.
        width = max(size["width"], self.js("return window.innerWidth;"))
        picture = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": size["height"], "scale": 1}})
        with open(os.path.join(ARTIFACTS, name), "wb") as f:
            f.write(base64.b64decode(picture["data"]))


def xpath_text(text):
    """`text` as an XPath string literal."""
    if "'" not in text:
        return "'%s'" % text
    return "concat('%s')" % "', \"'\", '".join(text.split("'"))


def open_remote(browser, program):
    """Opens the page (a new visit when it is open already) and waits until
    it has asked for its status twice (it has drawn the first answer then)."""
    mark = browser.mark()
    browser.open(program.base + "/")
    if not wait_until(lambda: len(browser.since(mark, "/status")) >= 2, 20):
        raise AssertionError("the page did not start polling; it asked for %r"
                             % [r["path"] for r in browser.since(mark)])
    time.sleep(0.2)
