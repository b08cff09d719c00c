"""The real program (build/quilvane) for the browser tests: started in a
private home with its own ports, its log read, and asked over HTTP."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

BUILD_DIR = os.environ.get("QUILVANE_BUILD_DIR", "")
PROGRAM = os.path.join(BUILD_DIR, "quilvane")


def wait_until(check, timeout=5.0, step=0.05):
    """Calls `check` until it returns something true; returns its last value."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def free_port(kind):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Program:
    """The real program in a private home: folders, INI, ports, its log."""

    def __init__(self, screens=2, display=None):
        self.dir = tempfile.mkdtemp(prefix="qv-browser-")
        self.home = os.path.join(self.dir, "home")
        for folder in ("Script", "Video", "Image"):
            os.makedirs(os.path.join(self.home, folder))
        os.makedirs(os.path.join(self.dir, "run"))
        self.screens = screens
        self.display = display
        self.web_port = free_port(socket.SOCK_STREAM)
        self.process = None
        self.log = ""
        self.lock = threading.Lock()
        self.write_ini()

    def folder(self, name):
        return os.path.join(self.home, name)

    def write_ini(self):
        udp = [free_port(socket.SOCK_DGRAM) for _ in range(3)]
        app = {
            "ScriptPath": self.folder("Script"), "VideoPath": self.folder("Video"),
            "ImagePath": self.folder("Image"), "ListenOne": udp[0], "ListenTwo": udp[1],
            "MidiPort": udp[2], "MidiAddress": "", "WebPort": self.web_port, "LogDebug": "true",
        }
        lines = ["[Application]"] + ["%s=%s" % kv for kv in sorted(app.items())]
        lines += ["", "[ScreenSetup]"]
        for i in range(1, self.screens + 1):
            p = "%d\\" % i
            lines += [p + "Name=Screen %d" % i, p + "Left=%d" % ((i - 1) * 160), p + "Top=0",
                      p + "Width=160", p + "Height=120", p + "Color=#000000", p + "Wipe=true"]
        lines += ["size=%d" % self.screens, ""]
        with open(os.path.join(self.home, "Quilvane.ini"), "w") as f:
            f.write("\n".join(lines))

    def start(self):
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_RUNTIME_DIR=os.path.join(self.dir, "run"),
                   QT_QPA_PLATFORM="offscreen", QUILVANE_NONINTERACTIVE="1",
                   QUILVANE_LOG_BROADCAST="127.0.0.1:%d" % free_port(socket.SOCK_DGRAM))
        args = [PROGRAM]
        if self.display:
            env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
            args.append("-kiosk")  # the console hidden, the screens on top
        self.process = subprocess.Popen(args, cwd=self.home, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, args=(self.process.stderr,), daemon=True)
        self.reader.start()
        ready = "Checking clock events" if self.screens else "Web Server listening on port"
        if not self.wait_line("Web Server listening on port", 20) or not self.wait_line(ready, 20):
            raise RuntimeError("the program did not start:\n" + self.log[-4000:])

    def _read(self, stream):
        for line in iter(stream.readline, b""):
            with self.lock:
                self.log += line.decode("utf-8", "replace")

    def count(self, text):
        with self.lock:
            return self.log.count(text)

    def wait_line(self, text, timeout=10.0, more_than=0):
        return wait_until(lambda: self.count(text) > more_than, timeout)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.reader.join(5)  # the whole log is read
            self.process.stderr.close()

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.web_port

    def get(self, path):
        """(status, body text) of a GET."""
        try:
            with urllib.request.urlopen(self.base + path, timeout=5) as r:
                return r.status, r.read().decode("utf-8")
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode("utf-8")

    def json(self, path):
        status, body = self.get(path)
        if status != 200:
            raise AssertionError("%s answered %d %s" % (path, status, body))
        return json.loads(body)

    def status(self, screen=0):
        return self.json("/status?screen=%d" % screen)

    def config(self):
        return self.json("/config")

    def command(self, payload):
        request = urllib.request.Request(self.base + "/Command", json.dumps(payload).encode(),
                                         {"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=5) as r:
            return r.read().decode()
