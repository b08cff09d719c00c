/*
 * Builds small test clips and broken media files into a shared cache folder, and reads frame
 * numbers back from pictures. Ensure takes a cross-process file lock and returns a cached file if
 * one exists. Otherwise Generate turns a ClipSpec into a GStreamer pipeline through PipelineText,
 * feeds it frames drawn by DrawFrame through PushFrames, and waits for the end of the stream. The
 * clip is written to a per-process temporary name and then renamed into place. DrawFrame and
 * ReadFrame share one layout: a row of kBits black or white blocks in the top quarter, over the
 * clip colour.
 */
#include "MediaClips.h"

#include <fcntl.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "platform/AudioDevices.h"

namespace clips {
namespace {
// Number of blocks in a frame's number row, one bit each, most significant on the left; frame
// numbers therefore wrap at 256.
constexpr int kBits = 8;

// Holds the cache's file lock while alive.
class CacheLock {
  public:
    // Opens or creates ".lock" in the cache folder and blocks in flock until no other process
    // holds it exclusively. If open fails, m_fd stays negative and no lock is taken.
    CacheLock() {
        m_fd = ::open(QFile::encodeName(CacheDir() + "/.lock").constData(),
                      O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~CacheLock() {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }

  private:
    int m_fd = -1;
};

// Each encoder fragment ends in "! mux.", which links it to the muxer named "mux" that
// PipelineText places first.
QString VideoEncoder(const ClipSpec& s) {
    return s.webm ? QStringLiteral("vp8enc deadline=1 keyframe-max-dist=15 ! mux. ")
                  : QStringLiteral(
                        "x264enc speed-preset=ultrafast tune=zerolatency key-int-max=15 pass=quant "
                        "quantizer=16 ! h264parse ! mux. ");
}

QString AudioEncoder(const ClipSpec& s) {
    return s.webm ? QStringLiteral("vorbisenc ! mux. ")
                  : QStringLiteral("voaacenc bitrate=96000 ! aacparse ! mux. ");
}

// Builds a gst-launch description: the muxer and filesink come first, then one branch per track,
// each ending at "mux.". Clips whose names start with "bench" use a moving test pattern. Other
// video clips get an appsrc named "v" that PushFrames fills. An audio branch is added only when
// toneHz is above zero.
QString PipelineText(const ClipSpec& s, const QString& out) {
    QString text = (s.webm ? QStringLiteral("webmmux name=mux ! filesink location=\"%1\" ")
                           : QStringLiteral("mp4mux name=mux faststart=true ! filesink "
                                            "location=\"%1\" "))
                       .arg(out);
    const int n = s.frames;
    if (s.video && s.name.startsWith(QLatin1String("bench"))) {
        // Moving picture content, so decoding costs what real video costs.
        text +=
            QStringLiteral(
                "videotestsrc num-buffers=%1 pattern=smpte horizontal-speed=4 ! "
                "video/x-raw,format=I420,width=%2,height=%3,framerate=%4/1 ! "
                "x264enc speed-preset=ultrafast key-int-max=30 bitrate=8000 ! h264parse ! mux. ")
                .arg(n)
                .arg(s.width)
                .arg(s.height)
                .arg(s.fps);
    } else if (s.video) {
        text += QStringLiteral(
                    "appsrc name=v format=time caps=video/x-raw,format=BGRx,width=%1,height=%2,"
                    "framerate=%3/1 ! videoconvert ! video/x-raw,format=I420 ! ")
                    .arg(s.width)
                    .arg(s.height)
                    .arg(s.fps) +
                VideoEncoder(s);
    }
    if (s.toneHz > 0) {
        // Samples per audio buffer, so that n buffers last as long as n frames: for Red2s, 48000 /
        // 30 = 1600, and 60 × 1600 = 96000 samples, or 2 s.
        const int samples = 48000 / s.fps;
        text += QStringLiteral(
                    "audiotestsrc num-buffers=%1 samplesperbuffer=%2 freq=%3 volume=0.5 ! "
                    "audio/x-raw,rate=48000,channels=2 ! audioconvert ! ")
                    .arg(n)
                    .arg(samples)
                    .arg(s.toneHz) +
                AudioEncoder(s);
    }
    return text;
}

// Finds the appsrc "v". Bench and audio-only pipelines have none, and the call counts as a
// success. The loop stops at the first refused push, but end of stream is still sent so that the
// bus can report EOS or an error.
bool PushFrames(GstElement* pipeline, const ClipSpec& s) {
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "v");
    if (!src)
        return true;  // no frames of ours in this clip
    bool ok = true;
    for (int i = 0; i < s.frames && ok; ++i) {
        QImage frame = DrawFrame(s, i).convertToFormat(QImage::Format_RGB32);
        const gsize size = static_cast<gsize>(frame.sizeInBytes());
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
        gst_buffer_fill(buffer, 0, frame.constBits(), size);
        // Timestamps come from the frame index: frame 45 at 30 fps is 45 / 30 = 1.5 s, and each
        // buffer lasts 1/30 s.
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(i, GST_SECOND, s.fps);
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, s.fps);
        ok = gst_app_src_push_buffer(GST_APP_SRC(src), buffer) == GST_FLOW_OK;
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    return ok;
}

// Returns false with *error set when parsing fails or when the bus yields no EOS within 120 s,
// whether through an error message or a timeout. The pipeline is set to PLAYING before frames are
// pushed. It is brought to NULL before the last unref.
bool Generate(const ClipSpec& s, const QString& out, QString* error) {
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(PipelineText(s, out).toUtf8().constData(), &parseError);
    if (!pipeline || parseError) {
        *error =
            parseError ? QString::fromUtf8(parseError->message) : QStringLiteral("parse failed");
        if (parseError)
            g_error_free(parseError);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    bool ok = PushFrames(pipeline, s);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(
        bus, 120 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!m || GST_MESSAGE_TYPE(m) != GST_MESSAGE_EOS) {
        ok = false;
        *error = QStringLiteral("encoding %1 did not finish").arg(s.name);
    }
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}
}  // namespace

// QUILVANE_BUILD_DIR is joined with the literal at compile time. The folder is created on every
// call, so callers never need to create it.
QString CacheDir() {
    const QString dir = QStringLiteral(QUILVANE_BUILD_DIR "/test-media/v1");
    QDir().mkpath(dir);
    return dir;
}

// error may be null; messages then go to a local string.
QString Ensure(const ClipSpec& spec, QString* error) {
    QString ignored;
    QString* err = error ? error : &ignored;
    if (!InitMediaFramework(err))
        return QString();
    const QString path = CacheDir() + "/" + spec.name;
    // The lock is held across the check, the encoding and the rename, so a process waiting here
    // sees the finished file instead of encoding it again.
    CacheLock lock;
    // Only a non-empty file counts as present; a missing or zero-length file is made again.
    if (QFileInfo(path).size() > 0)
        return path;
    // The pid suffix keeps temporary names of different processes apart.
    const QString temp = path + QStringLiteral(".part%1").arg(::getpid());
    if (!Generate(spec, temp, err)) {
        QFile::remove(temp);
        return QString();
    }
    // QFile::rename fails when the target exists, so any old file is removed first.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        *err = QStringLiteral("cannot move %1 into place").arg(temp);
        return QString();
    }
    return path;
}

// An existing file is returned as it is. Kinds other than "text.mp4" and "corrupt.mp4" leave the
// file empty, which is how "zero-byte.mp4" is made. Returns an empty string when the file cannot
// be opened.
QString BrokenFile(const QString& kind) {
    const QString path = CacheDir() + "/" + kind;
    CacheLock lock;
    if (QFileInfo::exists(path))
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    if (kind == QLatin1String("text.mp4")) {
        f.write("This is a plain text file with a video name.\nIt has no pictures in it.\n");
    } else if (kind == QLatin1String("corrupt.mp4")) {
        // A valid file-type box, then nothing an MP4 reader can follow.
        static const char ftyp[] =
            "\x00\x00\x00\x18"
            "ftypmp42\x00\x00\x00\x00"
            "mp42isom";
        // Writes the 24 bytes of the literal, without its terminating NUL.
        f.write(ftyp, 24);
        QByteArray junk(64 * 1024, '\0');
        // With a fixed seed the 64 KiB of junk are the same on every run; each byte is the top
        // byte of the next state.
        uint32_t x = 12345;
        for (char& c : junk) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        f.write(junk);
    }
    return path;
}

// Fills the frame with the clip colour, then paints kBits blocks across the top quarter. Block
// edges use integer division, so the blocks cover the full width even when it is not a multiple of
// kBits.
QImage DrawFrame(const ClipSpec& spec, int number) {
    QImage image(spec.width, spec.height, QImage::Format_RGB32);
    image.fill(spec.colour);
    QPainter p(&image);
    const int top = spec.height / 4;
    for (int bit = 0; bit < kBits; ++bit) {
        // Frame 5 is 00000101: at 160 px wide, the blocks at x 100–120 and 140–160 are light and
        // the rest are dark.
        const bool on = (number >> (kBits - 1 - bit)) & 1;
        const int x0 = bit * spec.width / kBits;
        const int x1 = (bit + 1) * spec.width / kBits;
        p.fillRect(QRect(x0, 0, x1 - x0, top), on ? QColor(235, 235, 235) : QColor(16, 16, 16));
    }
    return image;
}

// Reads one pixel per block and builds the number from the most significant bit down. A pixel that
// is neither near-dark nor near-light leaves valid false.
FrameMark ReadFrame(const QImage& picture) {
    FrameMark mark;
    if (picture.isNull())
        return mark;
    const int w = picture.width(), h = picture.height();
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // Samples the centre of each block at one eighth of the height, inside the top quarter. At
        // 160 × 120 this is x = 10, 30, … 150, at y = 15, which works at any scale.
        const QColor c = picture.pixelColor((2 * bit + 1) * w / (2 * kBits), h / 8);
        const bool black = Near(c, QColor(16, 16, 16), 40);
        const bool white = Near(c, QColor(235, 235, 235), 40);
        if (!black && !white)
            return mark;  // neither black nor white: not one of our frames
        number = (number << 1) | (white ? 1 : 0);
    }
    mark.valid = true;
    mark.number = number;
    // The clip colour is read at three quarters of the height, below the number row.
    mark.colour = picture.pixelColor(w / 2, 3 * h / 4);
    return mark;
}

// Each of red, green and blue must differ by at most tolerance; alpha is ignored.
bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Fields in ClipSpec order: name, width, height, fps, frames, toneHz, video, colour, then webm
// where given.
ClipSpec Red2s() {
    return {"red-2s.mp4", 160, 120, 30, 60, 440, true, QColor(200, 0, 0)};
}
ClipSpec Green1s() {
    return {"green-1s.mp4", 160, 120, 30, 30, 1000, true, QColor(0, 180, 0)};
}
ClipSpec Blue3s() {
    return {"blue-3s.mp4", 160, 120, 30, 90, 660, true, QColor(0, 0, 200)};
}
ClipSpec ToneOnly() {
    return {"tone-only.mp4", 0, 0, 30, 30, 880, false, QColor()};
}
ClipSpec Tone3s() {
    return {"tone-3s.mp4", 0, 0, 30, 90, 660, false, QColor()};
}
ClipSpec Purple1s() {
    return {"purple-1s.webm", 160, 120, 30, 30, 440, true, QColor(150, 0, 150), true};
}
ClipSpec Silent1s() {
    return {"silent-1s.mp4", 160, 120, 30, 30, 0, true, QColor(200, 200, 0)};
}
// The name includes the size and duration, so each benchmark size gets its own cache file. The
// "bench" prefix makes PipelineText use the moving test pattern.
ClipSpec Big(int width, int height, int seconds) {
    return {QStringLiteral("bench-%1x%2-%3s.mp4").arg(width).arg(height).arg(seconds),
            width,
            height,
            30,
            seconds * 30,
            440,
            true,
            QColor(128, 128, 128)};
}
}  // namespace clips
