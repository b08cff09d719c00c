"""What the page says about its connection, in a real browser: a tab or a
file list that failed to load says so in its place; the MIDI clock display
says "DISCONNECTED" within one poll once the program is gone, the clock again
when it comes back on the same port (and the event stream with it), and "No
screens configured" from a program without screens."""

import re
import time
import unittest

import webpage as wp

CLOCK = r"\d\d:\d\d:\d\d\.\d\d"


class Connection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = wp.Program(screens=2)
        cls.program.start()
        cls.browser = wp.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.program.close()

    def setUp(self):
        self.b = self.browser

    def clock(self):
        return self.b.text("midi-clock")

    def look(self):
        """The display's classes and colour, that mark a warning."""
        return self.b.js("const e = document.getElementById('midi-clock');"
                         "return e.className + ' ' + getComputedStyle(e).color + ' ' +"
                         " getComputedStyle(e).backgroundColor;")

    def test_a_pieces_that_fail_to_load_say_so(self):
        # The browser refuses these requests itself; the rest of the page
        # starts as usual.
        blocked = [("*/OverlayText", "three", "Failed to load tab: "),
                   ("*index=imageList*", "image-files", "Failed loading file list")]
        self.b.driver.execute_cdp_cmd("Network.setBlockedURLs",
                                      {"urls": [url for url, _, _ in blocked]})
        try:
            wp.open_remote(self.b, self.program)
            for _, element, text in blocked:
                self.assertTrue(wp.wait_until(lambda: self.b.by_id(element).get_attribute(
                    "textContent").strip().startswith(text), 3),
                    (element, self.b.by_id(element).get_attribute("textContent")))
            self.assertRegex(self.clock(), CLOCK)
            self.assertEqual(self.b.rows("video-files"), [["No files found"]])
        finally:
            self.b.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})

    def test_b_disconnected_within_one_poll_and_back_on_the_same_port(self):
        wp.open_remote(self.b, self.program)
        self.assertRegex(self.clock(), CLOCK)
        calm = self.look()
        self.program.stop()
        self.assertTrue(wp.wait_until(lambda: self.clock() == "DISCONNECTED", wp.ONE_POLL),
                        self.clock())
        self.assertNotEqual(self.look(), calm, "the display is not marked as a warning")
        time.sleep(1)
        self.assertEqual(self.clock(), "DISCONNECTED")

        opened = self.program.count("SSE connection opened")
        self.program.start()
        self.assertTrue(wp.wait_until(lambda: re.fullmatch(CLOCK, self.clock()), 5),
                        self.clock())
        self.assertEqual(self.look(), calm)
        # The event stream opens again (it retries every 3000 ms): a new
        # screen shows in the screen choice without a reload.
        self.assertTrue(self.program.wait_line("SSE connection opened", 8, more_than=opened))
        self.program.command({"verb": "create-screen", "index": 0, "name": "Late", "audio": "",
                              "left": 0, "top": 0, "wide": 160, "high": 120,
                              "color": "#000000", "wipe": False})
        options = lambda: self.b.js(  # noqa: E731
            "return Array.from(document.getElementById('screen-select').options)"
            ".map(o => o.text.trim());")
        self.assertTrue(wp.wait_until(lambda: "[3] Late" in options(), 8), options())

    def test_c_no_screens_configured(self):
        # A program whose only screen was deleted (without any screen in its
        # settings it would find one of the display's own).
        empty = wp.Program(screens=1)
        try:
            empty.start()
            empty.command({"verb": "delete-screen", "index": 0})
            self.assertEqual(empty.get("/status?screen=0")[0], 508)
            wp.open_remote(self.b, empty)
            self.assertTrue(wp.wait_until(lambda: self.clock() == "No screens configured",
                                          wp.ONE_POLL), self.clock())
            time.sleep(1.2)
            self.assertEqual(self.clock(), "No screens configured")
        finally:
            empty.close()


if __name__ == "__main__":
    wp.run_group()
