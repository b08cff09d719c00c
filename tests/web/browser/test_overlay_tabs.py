"""The overlay image and overlay text tabs and the wipe button, in a real
browser: what each button sends and what it leaves on the program's first
screen, read back from the screen of an X server of the group's own."""

import os
import unittest

import webpage as wp

SCREEN = (0, 0, 160, 120)  # the first screen on the X server
BLACK = (0, 0, 0)


class OverlayTabs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = wp.XServer()
        cls.program = wp.Program(screens=2, display=cls.x.display)
        wp.write_png(os.path.join(cls.program.folder("Image"), "magenta.png"), 32, 32,
                     (255, 0, 255))
        cls.program.start()
        cls.browser = wp.Browser()
        wp.open_remote(cls.browser, cls.program)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.program.close()
        cls.x.stop()

    def setUp(self):
        self.b = self.browser

    def screen(self):
        return [p for row in self.x.grab(*SCREEN) for p in row]

    def all_of(self, colour):
        return wp.wait_until(lambda: all(wp.near(p, colour) for p in self.screen()), 5)

    def some_of(self, colour, present=True):
        return wp.wait_until(
            lambda: any(wp.near(p, colour, 60) for p in self.screen()) == present, 5)

    def press(self, button, verb):
        mark = self.b.mark()
        self.b.click(button)
        sent = self.b.wait_command(mark, verb)
        self.assertIsNotNone(sent, "%s sent no %r: %r" % (button, verb,
                                                          self.b.commands_since(mark)))
        self.assertEqual(sent["screen"], 0)
        return sent

    def test_image_tab_buttons_change_the_screen(self):
        self.b.tab("Overlay Image")
        self.b.set_value("ImageColorPick", "#00ff00")
        self.assertTrue(
            wp.wait_until(lambda: self.b.shown("ImageColorHex").lower() == "#00ff00", 2),
            self.b.shown("ImageColorHex"))
        self.b.set_value("ImageAlpha", 255)
        self.b.set_value("ImageStep", 255)
        self.b.set_value("ImageDelay", 1)
        self.assertTrue(self.all_of(BLACK))
        cases = [  # button, verb sent, what the screen shows then
            ("ApplyColor", "solid", (0, 255, 0)),
            ("ClearColor", "clear", BLACK),
            ("FadeOutColor", "fadeout", (0, 255, 0)),
            ("FadeInColor", "fadein", BLACK),
        ]
        for button, verb, colour in cases:
            sent = self.press(button, verb)
            self.assertEqual(sent["imageColor"], "#00ff00", button)
            self.assertTrue(self.all_of(colour), (button, self.screen()[80 * 60]))
        self.b.pick("image-files", "magenta.png")
        for button, verb, colour in (("ApplyImage", "image", (255, 0, 255)),
                                     ("ClearImage", "clear", BLACK)):
            sent = self.press(button, verb)
            self.assertTrue(self.all_of(colour), (button, self.screen()[80 * 60]))
        self.assertEqual(sent["imageFile"], "magenta.png")

    def test_text_tab_shows_and_clears_the_text(self):
        self.b.tab("Overlay Text")
        self.b.set_value("TextMessage", "WWW")
        self.b.set_value("TextColorPick", "#ffff00")
        self.b.set_value("TextFontSize", 40)
        sent = self.press("ApplyText", "text")
        self.assertEqual((sent["textMsg"], sent["textColor"], sent["textSize"]),
                         ("WWW", "#ffff00", 40))
        self.assertTrue(self.some_of((255, 255, 0)), "no yellow text on the screen")
        self.press("ClearText", "empty")
        self.assertTrue(self.some_of((255, 255, 0), present=False), "the text stayed")

    def test_wipe_fills_the_screen(self):
        self.b.tab("Video Control")
        for colour, rgb in (("#ff0000", (255, 0, 0)), ("#000000", BLACK)):
            self.b.set_value("WipeColorPick", colour)
            sent = self.press("PlayerWipe", "wipe")
            self.assertEqual((sent["wipeColor"], sent["mode"]), (colour, "action"))
            self.assertTrue(self.all_of(rgb), (colour, self.screen()[80 * 60]))


if __name__ == "__main__":
    wp.run_group()
