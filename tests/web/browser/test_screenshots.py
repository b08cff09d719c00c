"""Pictures of every tab, of the upload page and of an open dialog at a wide
and a tall window size, into build/artifacts/ for a person to look at; on
the way each tab must show its own panel alone and fit the window's width."""

import os
import shutil
import unittest

import webpage as wp

TABS = [("one", "Video Control"), ("two", "Overlay Image"), ("three", "Overlay Text"),
        ("four", "Script Editor"), ("five", "System Control"), ("six", "Screen Setup")]
SIZES = [(1280, 800), (800, 1280)]


class Screenshots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = wp.Program(screens=2)
        video = cls.program.folder("Video")
        for name in ("opening titles.mp4", "red.mp4", "interval loop.mp4"):
            shutil.copy(wp.make_clip("red.mp4", 0xC80000, 30), os.path.join(video, name))
        wp.write_png(os.path.join(cls.program.folder("Image"), "logo.png"), 32, 32, (9, 9, 9))
        with open(os.path.join(cls.program.folder("Script"), "show start.TXT"), "w") as f:
            f.write("SLEEP 1000\r\n")
        cls.program.start()
        cls.program.command({"verb": "create-local", "index": 0, "script": "show start",
                             "source": "NETWORK", "number": 3, "hh": 0, "mm": 0, "ss": 0})
        cls.program.command({"verb": "create-clock", "index": 0, "script": "show start",
                             "frame": 0, "hh": 0, "mm": 1, "ss": 0, "ff": 0})
        cls.browser = wp.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.program.close()

    def shot(self, picture):
        self.browser.shot(picture)
        self.taken.append(picture)

    def fits(self):
        """Nothing sticks out to the right of the window."""
        return self.browser.js("return document.documentElement.scrollWidth <="
                               " document.documentElement.clientWidth;")

    def tabs_outside(self):
        """The tabs of the tab bar that do not lie wholly inside the window."""
        return self.browser.js(
            "const right = document.documentElement.clientWidth;"
            "return Array.from(document.querySelectorAll('[role=tab]'))"
            ".filter(t => t.getBoundingClientRect().right > right + 0.5)"
            ".map(t => t.textContent.trim());")

    def test_tabs_upload_page_and_a_dialog(self):
        # Every picture is taken first; what does not fit is reported at the end.
        b = self.browser
        self.taken, faults = [], []
        for width, height in SIZES:
            size = "%dx%d" % (width, height)
            b.viewport(width, height)
            wp.open_remote(b, self.program)
            # Every tab can be seen and pressed without scrolling the tab bar.
            if self.tabs_outside():
                faults.append("%s: tabs outside the window: %s" % (size, self.tabs_outside()))
            for panel, name in TABS:
                b.tab(name)
                shown = [p for p, _ in TABS if b.by_id(p).is_displayed()]
                self.assertEqual(shown, [panel], name)
                self.shot("web-%s-%s.png" % (name.lower().replace(" ", "-"), size))
                if not self.fits():
                    faults.append("%s: %s is wider than the window" % (size, name))
            b.click("CreateScreen")
            self.assertIsNotNone(b.dialog("Create Video Screen"))
            self.shot("web-dialog-%s.png" % size)
            b.click_outside()
            b.open(self.program.base + "/upload")
            self.shot("web-upload-%s.png" % size)
            if not self.fits():
                faults.append("%s: the upload page is wider than the window" % size)
        for picture in self.taken:
            self.assertGreater(os.path.getsize(os.path.join(wp.ARTIFACTS, picture)), 1000)
        self.assertEqual(faults, [])


if __name__ == "__main__":
    wp.run_group()
