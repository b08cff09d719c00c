"""The system control and screen setup tabs in a real browser: event
triggers, MIDI triggers and screens created, modified and deleted through
their dialogs on one page, and a second page that shows each change through
its event stream without a reload; then the settings one visit leaves are
restored on the next visit in the same browser."""

import json
import os
import time
import unittest

import webpage as wp

UNDONE = "This action cannot be undone!"

# One kind of record: its buttons and list, the dialog fields to fill on
# create and on modify, and the row each leaves on the other page.
RECORDS = [
    {
        "kind": "Event Trigger", "tab": "System Control", "create": "CreateLocal",
        "modify": "ModifyLocal",
        "delete": "DeleteLocal", "list": "local-list", "verb": "local",
        "fields": [("Trigger Script:", "trig"), ("Trigger Source:", "NETWORK"),
                   ("Trigger Number", "5")],
        "row": ["NETWORK", "5", "trig"],
        # A clock trigger asks for a time (hours and minutes) instead of a number.
        "change": [("Trigger Source:", "CLOCK"), ("#dlg-hh", "7"), ("#dlg-mm", "30")],
        "changed": ["CLOCK", "07:30 AM", "trig"],
        "sent": {"script": "trig", "source": "NETWORK", "number": 5},
    },
    {
        "kind": "MIDI Trigger", "tab": "System Control", "create": "CreateClock",
        "modify": "ModifyClock",
        "delete": "DeleteClock", "list": "clock-list", "verb": "clock",
        "fields": [("Trigger Script:", "trig"), ("Hours", "1"), ("Minutes", "2"),
                   ("Seconds", "3"), ("Frames", "4")],
        "row": ["01:02:03.04", "trig"],
        "change": [("Minutes", "5")], "changed": ["01:05:03.04", "trig"],
        "sent": {"script": "trig", "hh": 1, "mm": 2, "ss": 3, "ff": 4, "frame": 0},
    },
    {
        "kind": "screen", "tab": "Screen Setup", "create": "CreateScreen",
        "modify": "ModifyScreen",
        "delete": "DeleteScreen", "list": "screen-list", "verb": "screen",
        "title": "Video Screen",
        "fields": [("Screen Name:", "  " + wp.XSS_NAME + " "), ("Left (px):", "320"),
                   ("Top (px):", "0"), ("Width (px):", "160"), ("Height (px):", "120"),
                   ("Background Color:", "#112233")],
        "row": ["3", wp.XSS_NAME],
        "change": [("Screen Name:", "Third")], "changed": ["3", "Third"],
        "sent": {"index": 0, "name": wp.XSS_NAME, "left": 320, "top": 0, "wide": 160,
                 "high": 120, "color": "#112233"},
    },
]


class SystemTabs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = wp.Program(screens=2)
        with open(os.path.join(cls.program.folder("Script"), "trig.TXT"), "w") as f:
            f.write("SLEEP 1\r\n")
        cls.program.start()
        cls.browser = wp.Browser()
        cls.other = wp.Browser()
        for b in (cls.browser, cls.other):
            wp.open_remote(b, cls.program)
        cls.other.js("window.notReloaded = true;")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.other.quit()
        cls.program.close()

    def setUp(self):
        self.b = self.browser

    def title(self, record, action):
        return "%s %s" % (action, record.get("title", record["kind"]))

    def fill(self, fields):
        """Fills dialog fields found by their label, or by "#id" for the
        time fields that share one label."""
        for label, value in fields:
            if label.startswith("#"):
                self.assertTrue(self.b.by_id(label[1:]).is_displayed(), label)
                self.b.set_value(label[1:], value)
                continue
            element = self.b.field(label)
            if element.tag_name == "select":
                self.b.choose(label, value)
            else:
                self.b.set_field(label, value)

    def other_shows(self, record, row, present=True):
        def shown():
            rows = self.other.rows(record["list"])
            return any(r[:len(row)] == row for r in rows) == present
        return wp.wait_until(shown, wp.ONE_POLL + 4)

    def answer(self, accept=True):
        alert = self.b.alert()
        self.assertIsNotNone(alert)
        text = alert.text
        alert.accept() if accept else alert.dismiss()
        return text

    def test_a_records_made_on_one_page_show_on_the_other(self):
        for record in RECORDS:
            with self.subTest(record["kind"]):
                self.create_modify_delete(record)
        self.assertTrue(self.other.js("return window.notReloaded === true;"))

    def create_modify_delete(self, record):
        kind, listing = record["kind"], record["list"]
        self.b.tab(record["tab"])
        self.other.tab(record["tab"])
        # Delete and modify without a selected row ask for one.
        mark = self.b.mark()
        for button, action in ((record["delete"], "delete"), (record["modify"], "modify")):
            self.b.click(button)
            self.assertEqual(self.answer(), "Please select the %s to %s" % (kind, action))

        # A click outside the dialog closes it and sends nothing.
        self.b.click(record["create"])
        self.assertIsNotNone(self.b.dialog(self.title(record, "Create")))
        self.b.click_outside()
        self.assertTrue(wp.wait_until(lambda: self.b.dialog(self.title(record, "Create"), 0)
                                      is None, 2))
        if kind != "screen":  # a trigger needs its script
            self.b.click(record["create"])
            self.b.confirm_dialog(self.title(record, "Create"))
            self.assertEqual(self.answer(), "Please select a trigger script.")
            self.b.click_outside()
        time.sleep(0.5)
        self.assertEqual(self.b.commands_since(mark), [])

        mark = self.b.mark()
        self.b.click(record["create"])
        self.assertIsNotNone(self.b.dialog(self.title(record, "Create")))
        if kind == "screen":
            self.assertTrue(wp.wait_until(lambda: self.b.since(mark, "/bucket?index=audioList")))
        self.fill(record["fields"])
        self.b.confirm_dialog(self.title(record, "Create"))
        sent = self.b.wait_command(mark, "create-" + record["verb"])
        self.assertIsNotNone(sent, self.b.commands_since(mark))
        for member, value in record["sent"].items():
            self.assertEqual(sent.get(member), value, member)
        self.assertTrue(self.other_shows(record, record["row"]), self.other.rows(listing))

        mark = self.b.mark()
        self.b.double_click_row(listing, self.b.rows(listing)[-1][0])
        self.assertIsNotNone(self.b.dialog(self.title(record, "Modify")))
        self.fill(record["change"])
        self.b.confirm_dialog(self.title(record, "Modify"))
        self.assertIsNotNone(self.b.wait_command(mark, "modify-" + record["verb"]))
        self.assertTrue(self.other_shows(record, record["changed"]), self.other.rows(listing))

        self.b.pick(listing, self.b.rows(listing)[-1][0])
        for accept in (False, True):
            mark = self.b.mark()
            self.b.click(record["delete"])
            text = self.answer(accept)
            self.assertTrue(text.startswith(
                "Are you sure you want to delete the selected %s:" % kind), text)
            self.assertIn(UNDONE, text)
            if not accept:
                time.sleep(0.5)
                self.assertEqual(self.b.commands_since(mark), [])
        self.assertIsNotNone(self.b.wait_command(mark, "delete-" + record["verb"]))
        self.assertTrue(self.other_shows(record, record["changed"], present=False),
                        self.other.rows(listing))

    def test_b_the_screen_choice_follows_a_new_screen_as_text(self):
        mark = self.b.mark()
        self.program.command({"verb": "create-screen", "index": 0, "name": wp.XSS_NAME,
                              "audio": "", "left": 0, "top": 0, "wide": 160, "high": 120,
                              "color": "#000000", "wipe": False})
        options = lambda: self.other.js(  # noqa: E731
            "return Array.from(document.getElementById('screen-select').options)"
            ".map(o => o.text.trim());")
        self.assertTrue(wp.wait_until(lambda: "[3] " + wp.XSS_NAME in options(), 5), options())
        self.assertIsNone(self.other.alert(0.3))
        for page in (self.b, self.other):
            self.assertEqual(page.js("return document.querySelectorAll('img[src=\"x\"]').length;"),
                             0)
        self.program.command({"verb": "delete-screen", "index": 2})
        self.assertTrue(wp.wait_until(lambda: len(options()) == 2, 5), options())
        self.assertTrue(self.other.js("return window.notReloaded === true;"))
        del mark

    def test_c_settings_are_restored_on_the_next_visit(self):
        self.b.tab("Video Control")
        settings = {"SkipSeconds": "7", "SeekHours": "1", "SeekMinutes": "2", "SeekSeconds": "3",
                    "SeekFrames": "4", "WipeColorPick": "#123456", "ImageColorPick": "#654321",
                    "ImageAlpha": "100", "TextColorPick": "#abcdef", "TextFontSize": "50",
                    "TextMessage": "kept"}
        for element, value in settings.items():
            self.b.set_value(element, value)
        self.b.js("document.getElementById('TextFontUnder').checked = true;"
                  "const r = document.querySelector('input[name=TextFontAlign][value=\"2\"]');"
                  "r.checked = true; r.dispatchEvent(new Event('change', {bubbles: true}));")
        fonts = self.b.js("return document.getElementById('TextFontPick').options.length;")
        # Another font than the one chosen for a first visit, so that only a
        # restored index can bring it back.
        first = self.b.js("return document.getElementById('TextFontPick').selectedIndex;")
        font = (first + 1) % fonts if fonts > 1 else 0
        self.b.js("const f = document.getElementById('TextFontPick');"
                  "f.selectedIndex = arguments[0];"
                  "f.dispatchEvent(new Event('change', {bubbles: true}));", font)
        mark = self.b.mark()
        self.b.click("PlayerWipe")  # settings are stored with each command
        self.assertIsNotNone(self.b.wait_command(mark, "wipe"))
        stored = json.loads(self.b.js("return localStorage.getItem('QuilvaneWebSettings');"))
        self.assertEqual(stored.get("skip"), 7)
        for member in ("verb", "mode", "videoFile", "imageFile", "scriptFile"):
            self.assertNotIn(member, stored)

        wp.open_remote(self.b, self.program)  # the next visit
        restored = {element: self.b.value(element) for element in settings}
        self.assertEqual(restored, settings)
        self.assertTrue(self.b.js("return document.getElementById('TextFontUnder').checked;"))
        self.assertEqual(self.b.js(
            "return document.querySelector('input[name=TextFontAlign]:checked').value;"), "2")
        self.assertTrue(wp.wait_until(lambda: self.b.js(
            "return document.getElementById('TextFontPick').selectedIndex;") == font))


if __name__ == "__main__":
    wp.run_group()
