"""The upload page in a real browser against the real program: three files
chosen at once go up one after another, each with its own progress, and
land in the folders their suffixes choose; the main page's "Upload Content"
opens the page in a new window."""

import os
import re
import unittest

import webpage as wp

# Counts the uploads the page has in flight, and the most at once.
COUNT_UPLOADS = """(() => {
window.uploadsSeen = 0; window.uploadsMost = 0; let uploadsNow = 0;
const track = (url, start) => {
  if (!String(url).includes('FileUpload')) return () => {};
  window.uploadsSeen++; uploadsNow++;
  window.uploadsMost = Math.max(window.uploadsMost, uploadsNow);
  let done = false; return () => { if (!done) { done = true; uploadsNow--; } };
};
const send = XMLHttpRequest.prototype.send, open = XMLHttpRequest.prototype.open;
// An upload ends with its reply (ready state 4), before the page's own
// load handlers may start the next one.
XMLHttpRequest.prototype.open = function (m, url, ...rest) { this.qvUrl = url;
  this.addEventListener('readystatechange', () => { if (this.readyState === 4) this.qvEnd(); });
  return open.call(this, m, url, ...rest); };
XMLHttpRequest.prototype.send = function (...args) {
  this.qvEnd = track(this.qvUrl); this.addEventListener('loadend', this.qvEnd);
  return send.apply(this, args); };
const fetched = window.fetch;
window.fetch = function (input, ...rest) {
  const end = track(typeof input === 'string' ? input : input.url);
  return fetched.call(this, input, ...rest).finally(end); };
})();
"""

# File, folder it lands in.
FILES = [("clip.mp4", "Video"), ("pic.png", "Image"), ("show.txt", "Script")]


class UploadPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = wp.Program(screens=2)
        cls.program.start()
        cls.browser = wp.Browser()
        cls.browser.viewport(1280, 800)
        cls.browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                           {"source": COUNT_UPLOADS})
        cls.sources = os.path.join(cls.program.dir, "sources")
        os.makedirs(cls.sources)
        with open(os.path.join(cls.sources, "clip.mp4"), "wb") as f:
            f.write(os.urandom(1230000))  # 1.2 MB counted either way
        wp.write_png(os.path.join(cls.sources, "pic.png"), 300, 300, (1, 2, 3))
        with open(os.path.join(cls.sources, "show.txt"), "w") as f:
            f.write("SLEEP 1\r\n")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.program.close()

    def setUp(self):
        self.b = self.browser

    def test_a_upload_content_opens_the_page_in_a_new_window(self):
        wp.open_remote(self.b, self.program)
        main = self.b.driver.current_window_handle
        self.b.button("Upload Content").click()
        self.assertTrue(wp.wait_until(lambda: len(self.b.driver.window_handles) == 2, 3))
        other = [h for h in self.b.driver.window_handles if h != main][0]
        self.b.driver.switch_to.window(other)
        self.assertTrue(wp.wait_until(lambda: self.b.driver.current_url.endswith("/upload")))
        self.assertTrue(wp.wait_until(lambda: self.b.driver.title == "Quilvane Content Upload"))
        self.b.driver.close()
        self.b.driver.switch_to.window(main)

    def test_b_three_files_go_up_one_after_another(self):
        self.b.open(self.program.base + "/upload")
        text = self.b.visible_text()
        for words in ("Quilvane Content Upload", "Drag & drop video, image, and script files here.",
                      "-- OR --", "Click here for file selection dialog."):
            self.assertIn(words, text)
        chooser = self.b.driver.find_element("css selector", "input[type=file]")
        self.assertTrue(chooser.get_attribute("multiple"))
        # Selenium types only into a field that is shown.
        self.b.js("arguments[0].hidden = false; arguments[0].style.display = 'block';", chooser)
        chooser.send_keys("\n".join(os.path.join(self.sources, name) for name, _ in FILES))

        self.assertTrue(wp.wait_until(lambda: "All uploads complete" in self.b.visible_text(),
                                      15), self.b.visible_text())
        self.b.shot("web-upload-done-1280x800.png")  # for a person to look at
        text = self.b.visible_text()
        self.assertEqual(text.count("uploaded successfully \u2713"), 3, text)
        for name, megabytes in (("clip.mp4", "1.2"), ("pic.png", "0.0"), ("show.txt", "0.0")):
            self.assertRegex(text, re.escape(name) + r"\s+" + re.escape(megabytes) + r"\s*MB")
        bars = self.b.js("return Array.from(document.querySelectorAll('progress'))"
                         ".filter(p => p.value >= p.max).length;")
        self.assertTrue(bars >= 3 or text.count("100%") >= 3, text)
        self.assertEqual(self.b.js("return [window.uploadsSeen, window.uploadsMost];"), [3, 1])
        for name, folder in FILES:
            with open(os.path.join(self.sources, name), "rb") as sent, \
                    open(os.path.join(self.program.folder(folder), name), "rb") as landed:
                self.assertEqual(sent.read(), landed.read(), name)
        self.assertTrue(wp.wait_until(lambda: "All uploads complete" not in self.b.visible_text(),
                                      8), "the last line stayed")

    def test_c_a_refused_file_shows_the_reply(self):
        self.b.open(self.program.base + "/upload")
        chooser = self.b.driver.find_element("css selector", "input[type=file]")
        self.b.js("arguments[0].hidden = false; arguments[0].style.display = 'block';", chooser)
        notes = os.path.join(self.sources, "notes.doc")
        with open(notes, "w") as f:
            f.write("not media")
        chooser.send_keys(notes)
        self.assertTrue(wp.wait_until(
            lambda: "failed: Unsupported file type." in self.b.visible_text(), 10),
            self.b.visible_text())
        for folder in ("Video", "Image", "Script"):
            self.assertNotIn("notes.doc", os.listdir(self.program.folder(folder)))


if __name__ == "__main__":
    wp.run_group()
