"""The script editor tab in a real browser against the real program: save,
test, run, edit, rename and delete of a script with their prompts (the
browser's own alerts, prompts and confirms), the insertion of a name, and a
refused command shown in the status line.

The cases run in name order: the first ones need a page with no script
selected."""

import os
import shutil
import time
import unittest

import webpage as wp

UNDONE = "This action cannot be undone!"


class ScriptTab(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = wp.Program(screens=2)
        shutil.copy(wp.make_clip("red.mp4", 0xC80000, 30),
                    os.path.join(cls.program.folder("Video"), "red clip.mp4"))
        wp.write_png(os.path.join(cls.program.folder("Image"), "dot.png"), 4, 4, (0, 0, 0))
        cls.scripts = cls.program.folder("Script")
        with open(os.path.join(cls.scripts, "ready.TXT"), "w") as f:
            f.write("SLEEP 8000\r\nSLEEP 1\r\n")  # runs 8 s: a last SLEEP ends at once
        cls.program.start()
        cls.browser = wp.Browser()
        wp.open_remote(cls.browser, cls.program)
        cls.browser.tab("Script Editor")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.program.close()

    def setUp(self):
        self.b = self.browser

    def script(self, name):
        return os.path.join(self.scripts, name + ".TXT")

    def answer_alert(self, expected, accept=True, keys=None):
        """Checks the text of the open alert and answers it."""
        alert = self.b.alert()
        self.assertIsNotNone(alert, "no alert %r" % expected)
        text = alert.text
        if keys is not None:
            alert.send_keys(keys)
        if accept:
            alert.accept()
        else:
            alert.dismiss()
        return text

    def nothing_sent(self, mark):
        time.sleep(0.7)
        self.assertEqual(self.b.commands_since(mark), [])

    def test_a_buttons_that_need_a_name_text_or_selection_ask_for_it(self):
        cases = [  # name, text, button, alert
            ("", "SLEEP 1", "SaveScript", "Please enter the script name to save"),
            ("show", "", "SaveScript", "The script editor is empty"),
            ("show", "", "TestScript", "The script editor is empty"),
            ("", "", "RenameScript", "Please select the script to be renamed"),
            ("", "", "DeleteScript", "Please select the script to be deleted"),
        ]
        for name, text, button, message in cases:
            self.b.set_value("ScriptName", name)
            self.b.set_value("ScriptEditor", text)
            mark = self.b.mark()
            self.b.click(button)
            self.assertEqual(self.answer_alert(message), message, button)
            self.nothing_sent(mark)

    def test_b_save_writes_the_file_and_lists_it(self):
        self.b.set_value("ScriptName", "show")
        self.b.set_value("ScriptEditor", "SLEEP 100\n\n\nSLEEP 200")
        mark = self.b.mark()
        self.b.click("SaveScript")
        sent = self.b.wait_command(mark, "save")
        self.assertEqual(sent, {"verb": "save", "name": "show",
                                "data": "SLEEP 100\n\n\nSLEEP 200"})
        self.assertTrue(wp.wait_until(lambda: os.path.exists(self.script("show"))))
        with open(self.script("show"), "rb") as f:
            written = f.read()
        self.assertRegex(written, rb"^SLEEP 100\r\n(\r\n)?SLEEP 200")
        self.assertTrue(self.b.wait_rows("script-files", "show"), self.b.rows("script-files"))
        self.assertTrue(self.b.since(mark, "/bucket?index=scriptList"))

    def test_c_a_refused_save_shows_the_reason_in_the_status_line(self):
        self.b.set_value("ScriptName", "../outside")
        self.b.set_value("ScriptEditor", "SLEEP 1")
        mark = self.b.mark()
        self.b.click("SaveScript")
        self.assertIsNotNone(self.b.wait_command(mark, "save"))
        self.assertTrue(wp.wait_until(lambda: self.b.text("status-line") == "Invalid file name"),
                        self.b.text("status-line"))
        self.assertIsNone(self.b.alert(0.5), "a refused command opened a dialog")
        self.assertFalse(os.path.exists(os.path.join(self.program.home, "outside.TXT")))
        self.assertTrue(wp.wait_until(lambda: self.b.console_has("Invalid file name")),
                        self.b.console)

    def test_d_test_runs_the_editor_text_and_run_runs_the_file(self):
        self.b.set_value("ScriptEditor", "SLEEP 4321")
        mark = self.b.mark()
        self.b.click("TestScript")
        self.assertEqual(self.b.wait_command(mark, "test"), {"verb": "test", "data": "SLEEP 4321"})
        self.assertTrue(self.program.wait_line("Script sleep: 4321"), self.program.log[-2000:])

        self.b.pick("script-files", "ready")
        mark = self.b.mark()
        self.b.click("RunScript")
        sent = self.b.wait_command(mark, "script")
        self.assertEqual(sent["scriptFile"], "ready")
        self.assertTrue(self.program.wait_line("Script starting: ready"))
        self.assertTrue(wp.wait_until(
            lambda: {"name": "System", "script": "ready"} in self.program.config()["active"]))
        self.assertTrue(wp.wait_until(lambda: ["System", "ready"] in self.b.rows("active-scripts"),
                                      wp.ONE_POLL + 3), self.b.rows("active-scripts"))

    def test_e_edit_loads_the_selected_script(self):
        self.b.set_value("ScriptEditor", "")
        self.b.pick("script-files", "ready")
        mark = self.b.mark()
        self.b.click("EditScript")
        self.assertTrue(self.b.since(mark, "/bucket?index=scriptFile&name=ready") or
                        wp.wait_until(lambda: self.b.since(mark, "/bucket?index=scriptFile")))
        loaded = ["SLEEP", "8000", "SLEEP", "1"]
        self.assertTrue(wp.wait_until(lambda: self.b.value("ScriptEditor").split() == loaded),
                        self.b.value("ScriptEditor"))
        self.assertEqual(self.b.value("ScriptName"), "ready")

    def test_f_rename_asks_for_the_new_name(self):
        self.assertTrue(self.b.wait_rows("script-files", "show"))
        self.b.pick("script-files", "show")
        for accept, keys in ((False, "other"), (True, None), (True, "   ")):
            mark = self.b.mark()
            self.b.click("RenameScript")
            self.assertEqual(self.answer_alert("Enter new name for script:", accept, keys),
                             "Enter new name for script:")
            self.nothing_sent(mark)
        mark = self.b.mark()
        self.b.click("RenameScript")
        self.answer_alert("Enter new name for script:", True, "shown")
        self.assertEqual(self.b.wait_command(mark, "rename"),
                         {"verb": "rename", "scriptPick": "show", "scriptNext": "shown"})
        self.assertTrue(wp.wait_until(lambda: os.path.exists(self.script("shown"))))
        self.assertFalse(os.path.exists(self.script("show")))
        self.assertTrue(self.b.wait_rows("script-files", "shown"), self.b.rows("script-files"))
        self.assertTrue(self.b.wait_rows("script-files", "show", present=False))

    def test_g_delete_confirms_first(self):
        self.b.pick("script-files", "shown")
        for accept in (False, True):
            mark = self.b.mark()
            self.b.click("DeleteScript")
            text = self.answer_alert("delete", accept)
            self.assertTrue(text.startswith(
                "Are you sure you want to delete the selected script:"), text)
            self.assertIn('"shown"', text)
            self.assertIn(UNDONE, text)
            if not accept:
                self.nothing_sent(mark)
        self.assertEqual(self.b.wait_command(mark, "delete"),
                         {"verb": "delete", "scriptPick": "shown"})
        self.assertTrue(wp.wait_until(lambda: not os.path.exists(self.script("shown"))))
        self.assertTrue(self.b.wait_rows("script-files", "shown", present=False))

    def test_h_insert_adds_the_quoted_name(self):
        cases = [  # button, dialog, name, text before, cursor, selection end, text after
            ("InsertVideo", "Select Video File", "red clip.mp4", "PLAY", 4, 4,
             'PLAY "red clip.mp4" '),
            ("InsertVideo", "Select Video File", "red clip.mp4", "PLAY ", 5, 5,
             'PLAY "red clip.mp4" '),
            ("InsertVideo", "Select Video File", "red clip.mp4", "A B", 1, 1,
             'A "red clip.mp4"  B'),
            ("InsertImage", "Select Image File", "dot.png", "IMAGE old.png", 6, 13,
             'IMAGE "dot.png" '),
            ("InsertScript", "Select Script File", "ready", "RUN", 3, 3, 'RUN "ready" '),
        ]
        for button, title, name, before, start, end, after in cases:
            self.b.set_value("ScriptEditor", before)
            self.b.js("const e = document.getElementById('ScriptEditor');"
                      "e.focus(); e.setSelectionRange(arguments[0], arguments[1]);", start, end)
            self.b.click(button)
            self.b.pick_in_dialog(title, name)
            self.assertEqual(self.b.value("ScriptEditor"), after, (button, before))
            self.assertEqual(self.b.js("return document.activeElement.id;"), "ScriptEditor")

    def test_i_a_pick_dialog_needs_a_choice(self):
        self.b.set_value("ScriptEditor", "PLAY")
        mark = self.b.mark()
        self.b.click("InsertVideo")
        self.b.confirm_dialog("Select Video File")
        alert = self.b.alert()
        self.assertEqual(alert.text if alert else None, "Please select a file.")
        alert.accept()
        self.b.click_outside()
        self.assertTrue(wp.wait_until(lambda: self.b.dialog("Select Video File", 0) is None, 2))
        self.assertEqual(self.b.value("ScriptEditor"), "PLAY")
        self.assertEqual(self.b.commands_since(mark), [])

if __name__ == "__main__":
    wp.run_group()
