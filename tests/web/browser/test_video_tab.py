"""The page's start, its polling and the video control tab, in a real browser
against the real program with two screens and two clips.

The cases run in name order: the first ones look at what a fresh page sent.
"""

import os
import shutil
import time
import unittest

import webpage as wp

FRAGMENTS = ["/VideoControl", "/OverlayImage", "/OverlayText", "/ScriptEditor",
             "/SystemControl", "/ScreenSetup"]
START_LISTS = ["videoList", "imageList", "scriptList", "fontList"]

# Every member the transport, overlay and script buttons send.
FULL_PAYLOAD = [
    "verb", "mode", "fontIndex", "videoFile", "imageFile", "scriptFile", "screen", "group", "loop",
    "skip", "seekHour", "seekMin", "seekSec", "seekFrame", "wipeColor", "topHour", "topMin",
    "topSec", "topFrame", "endHour", "endMin", "endSec", "endFrame", "volume", "videoStep",
    "videoDelay", "imageAlpha", "imageStep", "imageDelay", "imageColor", "textMsg", "textFamily",
    "textStyle", "textColor", "textSize", "textUnder", "textStrike", "textScale", "textAlpha",
    "textAlign", "textRect"]
NUMBERS = ["fontIndex", "screen", "group", "skip", "seekHour", "seekMin", "seekSec", "seekFrame",
           "topHour", "endHour", "volume", "videoStep", "videoDelay", "imageAlpha", "imageStep",
           "imageDelay", "textSize", "textScale", "textAlpha", "textAlign"]
COLOURS = ["wipeColor", "imageColor", "textColor"]

TRANSPORT = ["PlayerToggle", "PlayerRestart", "SkipReverse", "SkipForward", "SeekPosition",
             "SeekCapture", "ScreenVolume"]
# Player state: (toggle text, the transport controls that are enabled).
BUTTON_STATES = {
    "playing": ("Pause", set(TRANSPORT)),
    "paused": ("Resume", {"PlayerToggle", "PlayerRestart", "SeekCapture", "ScreenVolume"}),
    "closed": ("Pause", set()),
}


class VideoTab(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = wp.Program(screens=2)
        video = cls.program.folder("Video")
        shutil.copy(wp.make_clip("red.mp4", 0xC80000, 30), os.path.join(video, "red.mp4"))
        shutil.copy(wp.make_clip("blue.mp4", 0x0000C8, 30), os.path.join(video, "blue.mp4"))
        shutil.copy(wp.make_clip("red.mp4", 0xC80000, 30),
                    os.path.join(video, wp.XSS_NAME + ".mp4"))
        with open(os.path.join(cls.program.folder("Script"), wp.XSS_NAME + ".TXT"), "w") as f:
            f.write("SLEEP 10\r\n")
        cls.program.start()
        cls.browser = wp.Browser()
        cls.browser.open(cls.program.base + "/")
        # What a fresh page sends before it settles (it polls from then on).
        wp.wait_until(lambda: len(cls.browser.since(0, "/status")) >= 2, 10)
        cls.start = cls.browser.since(0)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.program.close()

    def setUp(self):
        self.b = self.browser

    def count(self, requests, path):
        return sum(1 for r in requests if r["path"] == path)

    def test_a_start_loads_each_piece_once(self):
        paths = [r["path"] for r in self.start]
        for fragment in FRAGMENTS:
            self.assertEqual(self.count(self.start, fragment), 1, (fragment, paths))
        for index in START_LISTS:
            self.assertEqual(self.count(self.start, "/bucket?index=" + index), 1, (index, paths))
        self.assertEqual(self.count(self.start, "/config"), 1, paths)
        self.assertFalse([p for p in paths if "audioList" in p or p.startswith("/Command")],
                         paths)
        self.assertEqual(self.b.rows("video-files")[0][0], wp.XSS_NAME + ".mp4")

    def test_a_start_fills_the_page(self):
        self.assertTrue(self.b.by_id("one").is_displayed())  # tab one is open
        self.assertEqual(self.b.rows("image-files"), [["No files found"]])
        fonts = self.program.json("/bucket?index=fontList")["fonts"]
        shown = self.b.js("return Array.from(document.getElementById('TextFontPick').options)"
                          ".map(o => o.text);")
        self.assertEqual(shown, ["%s (%s)" % (f["family"], f["style"]) for f in fonts])
        # Nothing stored yet: a plain face is chosen, not whichever sorts first.
        chosen = fonts[self.b.js("return document.getElementById('TextFontPick').selectedIndex;")]
        if any(f["style"] == "Regular" for f in fonts):
            self.assertEqual(chosen["style"], "Regular")
        labels = [("PlayVolumeLabel", "Play Volume (10%)"),
                  ("ScreenVolumeLabel",
                   "Screen Volume (%d%%)" % self.program.status()["screen_volume"])]
        for element, text in labels:
            self.assertEqual(self.b.text(element), text)
        defaults = {"SkipSeconds": "10", "VideoStep": "1", "VideoDelay": "25", "PlayVolume": "10"}
        self.assertEqual({k: self.b.value(k) for k in defaults}, defaults)

    def test_b_queue_without_a_selected_video_sends_nothing(self):
        mark = self.b.mark()
        self.b.click("QueueSelection")
        time.sleep(1.5)
        self.assertEqual(self.b.commands_since(mark), [])

    def test_c_polls_about_every_543_ms_and_typing_sends_nothing(self):
        mark = self.b.mark()
        time.sleep(6)
        polls = self.b.since(mark, "/status")
        self.assertTrue(9 <= len(polls) <= 13, [r["path"] for r in polls])
        self.assertTrue(all(r["path"] == "/status?screen=0" for r in polls), polls)
        for tab, field in (("Overlay Text", "TextMessage"), ("Script Editor", "ScriptEditor")):
            self.b.tab(tab)
            mark = self.b.mark()
            self.b.by_id(field).send_keys("twenty characters ok")
            time.sleep(1)
            others = [r["path"] for r in self.b.since(mark) if not r["path"].startswith("/status")]
            self.assertEqual(others, [], field)
            self.assertEqual(self.b.value(field), "twenty characters ok")
        self.b.tab("Video Control")

    def test_d_names_from_the_server_are_text(self):
        self.assertIsNone(self.b.alert(0.5))
        for table, name in (("video-files", wp.XSS_NAME + ".mp4"), ("script-files", wp.XSS_NAME)):
            self.assertTrue(self.b.wait_rows(table, name), (table, self.b.rows(table)))
        injected = self.b.js("return document.querySelectorAll('img[src=\"x\"]').length;")
        self.assertEqual(injected, 0)

    def test_e_screen_choice_lists_screens_and_polls_the_chosen_one(self):
        options = self.b.js("return Array.from(document.getElementById('screen-select').options)"
                            ".map(o => [o.text.trim(), o.value]);")
        self.assertEqual(options, [["[1] Screen 1", "0"], ["[2] Screen 2", "1"]])
        mark = self.b.mark()
        self.b.set_value("screen-select", "1")
        self.assertTrue(wp.wait_until(lambda: self.b.since(mark, "/status?screen=1"), 2))
        self.b.set_value("screen-select", "0")
        self.assertTrue(wp.wait_until(lambda: self.b.since(mark, "/status?screen=0"), 2))

    def check_buttons(self, state):
        text, enabled = BUTTON_STATES[state]

        def shown():
            return self.b.shown("PlayerToggle") == text and \
                {c for c in TRANSPORT if self.b.by_id(c).is_enabled()} == enabled
        self.assertTrue(wp.wait_until(shown, wp.ONE_POLL),
                        (state, self.b.text("PlayerToggle"),
                         {c for c in TRANSPORT if self.b.by_id(c).is_enabled()}))

    def play(self, button, name, mode):
        self.b.pick("video-files", name)
        mark = self.b.mark()
        self.b.click(button)
        sent = self.b.wait_command(mark, "video")
        self.assertIsNotNone(sent, button)
        self.assertEqual((sent["mode"], sent["videoFile"], sent["screen"]), (mode, name, 0))
        return sent

    def test_f_play_fade_and_queue_show_in_the_status(self):
        self.b.set_value("VideoStep", 255)
        self.b.set_value("VideoDelay", 1)
        cases = [  # button, clip, mode, field that shows it
            ("PlaySelection", "red.mp4", "play", "PlayFile"),
            ("FadeSelection", "blue.mp4", "fade", "PlayFile"),
            ("QueueSelection", "red.mp4", "queue", "PlayNext"),
        ]
        for button, name, mode, field in cases:
            sent = self.play(button, name, mode)
            shown = wp.wait_until(lambda: self.b.text(field) == name, wp.ONE_POLL + 2)
            self.assertTrue(shown, (button, field, self.b.text(field)))
        # A double click on a row plays it too.
        mark = self.b.mark()
        self.b.double_click_row("video-files", "blue.mp4")
        again = self.b.wait_command(mark, "video")
        self.assertEqual((again or {}).get("mode"), "play", again)
        self.assertTrue(wp.wait_until(lambda: self.b.text("PlayFile") == "blue.mp4",
                                      wp.ONE_POLL + 2))
        # The full payload, numbers as numbers and colours as #rrggbb.
        self.assertEqual(sorted(set(FULL_PAYLOAD) - set(sent)), [])
        for member in NUMBERS:
            self.assertIsInstance(sent[member], (int, float), member)
            self.assertNotIsInstance(sent[member], bool, member)
        for member in COLOURS:
            self.assertRegex(sent[member], r"^#[0-9a-f]{6}$", member)
        self.assertEqual((sent["videoStep"], sent["videoDelay"]), (255, 1))
        self.check_buttons("playing")

    def test_g_toggle_capture_volume_and_stop_follow_the_player(self):
        if self.program.status()["is_closed"]:
            self.play("PlaySelection", "red.mp4", "play")
        self.check_buttons("playing")
        mark = self.b.mark()
        self.b.click("PlayerToggle")
        toggle = self.b.wait_command(mark, "toggle")
        self.assertEqual((toggle or {}).get("mode"), "action", toggle)
        self.check_buttons("paused")

        # Capture copies the paused clock into the seek fields.
        self.b.set_value("SeekSeconds", 59)
        self.b.click("SeekCapture")
        status = self.program.status()
        clock = [status[k] for k in ("clock_hh", "clock_mm", "clock_ss", "clock_ff")]
        self.assertNotEqual(clock, [0, 0, 0, 0])
        fields = ["SeekHours", "SeekMinutes", "SeekSeconds", "SeekFrames"]
        self.assertTrue(wp.wait_until(
            lambda: [int(self.b.value(f) or -1) for f in fields] == clock, 2),
            ([self.b.value(f) for f in fields], clock))
        self.b.click("SeekZero")
        self.assertEqual([self.b.value(f) for f in fields], ["0"] * 4)

        # Moving the screen volume sends just the volume.
        from selenium.webdriver.common.keys import Keys
        slider = self.b.by_id("ScreenVolume")
        before = int(self.b.value("ScreenVolume"))
        mark = self.b.mark()
        slider.send_keys(Keys.ARROW_LEFT if before > 0 else Keys.ARROW_RIGHT)
        sent = self.b.wait_command(mark, "volume")
        level = before - 1 if before > 0 else 1
        self.assertEqual(sent, {"verb": "volume", "screen": 0, "level": level})
        self.assertTrue(wp.wait_until(lambda: self.program.status()["screen_volume"] == level))
        self.assertTrue(wp.wait_until(
            lambda: self.b.text("ScreenVolumeLabel") == "Screen Volume (%d%%)" % level,
            wp.ONE_POLL), self.b.text("ScreenVolumeLabel"))

        self.b.click("PlayerToggle")
        self.check_buttons("playing")
        self.seek_skip_and_restart()
        mark = self.b.mark()
        self.b.click("PlayerStop")
        self.assertIsNotNone(self.b.wait_command(mark, "stop"))
        self.check_buttons("closed")
        self.assertEqual(self.b.text("PlayFile"), self.program.status()["play_file"])

    def seconds(self):
        status = self.program.status()
        return status["clock_mm"] * 60 + status["clock_ss"]

    def seek_skip_and_restart(self):
        """Seek to 0:00:20.00, skip back 10 s, restart: the clock follows."""
        for field, value in (("SeekHours", 0), ("SeekMinutes", 0), ("SeekSeconds", 20),
                             ("SeekFrames", 0), ("SkipSeconds", 10)):
            self.b.set_value(field, value)
        cases = [  # button, verb, members sent, where the clock goes
            ("SeekPosition", "seek", {"seekSec": 20, "seekHour": 0}, lambda s: s >= 20),
            ("SkipReverse", "reverse", {"skip": 10}, lambda s: 10 <= s < 20),
            ("PlayerRestart", "restart", {}, lambda s: s < 10),
        ]
        for button, verb, members, where in cases:
            mark = self.b.mark()
            self.b.click(button)
            sent = self.b.wait_command(mark, verb)
            self.assertIsNotNone(sent, button)
            self.assertEqual({k: sent.get(k) for k in members}, members, button)
            self.assertEqual(sent["mode"], "action", button)
            self.assertTrue(wp.wait_until(lambda: where(self.seconds()), 5),
                            (button, self.program.status()))

    def test_h_system_controls_send_their_verbs(self):
        for button, verb in (("Stop All Screens", "stop-all-screens"),
                             ("Clear All Overlays", "clear-all-overlays"),
                             ("Stop All Scripts", "stop-all-scripts")):
            mark = self.b.mark()
            self.b.button(button).click()
            self.assertIsNotNone(self.b.wait_command(mark, verb), button)

    def test_z_every_command_was_json(self):
        posts = self.b.since(0, "/Command")
        self.assertGreaterEqual(len(posts), 5)
        for post in posts:
            self.assertEqual(post["method"], "POST")
            self.assertTrue(post["headers"].get("content-type", "").startswith(
                "application/json"), post)


if __name__ == "__main__":
    wp.run_group()
