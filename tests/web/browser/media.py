"""Media and screens of the browser tests: small clips and pictures made
by the tests themselves, and an X server whose screen can be read back."""

import os
import shutil
import subprocess
import tempfile

BUILD_DIR = os.environ.get("QUILVANE_BUILD_DIR", "")


def make_clip(name, colour, seconds):
    """A small H.264 clip of one colour (160x120, 30 fps), made once per build."""
    cache = os.path.join(BUILD_DIR, "test-media", "browser")
    os.makedirs(cache, exist_ok=True)
    stem, suffix = os.path.splitext(name)
    path = os.path.join(cache, "%s-%06x-%ds%s" % (stem, colour, seconds, suffix))
    if os.path.exists(path) and os.path.getsize(path) > 0:
        return path
    part = path + ".part%d" % os.getpid()
    subprocess.run(
        ["gst-launch-1.0", "-q", "videotestsrc", "num-buffers=%d" % (seconds * 30),
         "pattern=solid-color", "foreground-color=0x%08x" % (0xFF000000 | colour), "!",
         "video/x-raw,format=I420,width=160,height=120,framerate=30/1", "!",
         "x264enc", "speed-preset=ultrafast", "key-int-max=15", "!", "h264parse", "!",
         "mp4mux", "faststart=true", "!", "filesink", "location=" + part],
        check=True, stdout=subprocess.DEVNULL)
    os.replace(part, path)
    return path


def write_png(path, width, height, rgb):
    """A PNG of one colour, written without any imaging library."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    row = b"\x00" + bytes(rgb) * width
    data = zlib.compress(row * height)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) +
                chunk(b"IEND", b""))


class XServer:
    """An Xvfb of the group's own whose frame buffer is a file we can read."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qv-xvfb-")
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             "-fbdir", self.dir], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n"):
                byte = r.read(1)
                if not byte:
                    break
                number += byte
        self.display = ":" + number.decode().strip()

    def grab(self, left, top, width, height):
        """Rows of (red, green, blue) of a part of the screen, read from the
        XWD file Xvfb keeps its frame buffer in (32-bit pixels, blue first)."""
        import struct
        with open(os.path.join(self.dir, "Xvfb_screen0"), "rb") as f:
            fields = struct.unpack(">25I", f.read(100))
            header_size, bytes_per_line, ncolors = fields[0], fields[12], fields[19]
            rows = []
            for y in range(top, top + height):
                f.seek(header_size + ncolors * 12 + y * bytes_per_line + left * 4)
                line = f.read(width * 4)
                rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, width * 4, 4)])
            return rows

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


def near(a, b, tolerance=40):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))
