#pragma once
// Small media files made by the tests themselves (never downloaded): H.264
// + AAC clips in MP4 (or VP8 + Vorbis in WebM) whose frames carry their
// frame number as a row of
// black/white blocks over a colour that names the clip, with a sine tone of
// the clip's own frequency. Made once into a cache folder of the build tree
// that every test program shares (guarded by a file lock, so parallel test
// processes make each file once), and read back from grabs with ReadFrame.

#include <QColor>
#include <QImage>
#include <QString>

struct ClipSpec {
    QString name;  // file name, e.g. "red.mp4"
    int width = 160;
    int height = 120;
    int fps = 30;
    int frames = 60;
    int toneHz = 440;   // 0: no audio track
    bool video = true;  // false: audio only
    QColor colour{200, 0, 0};
    bool webm = false;  // VP8 + Vorbis in WebM instead of H.264 + AAC in MP4
};

// What a frame shows, read back from a picture of it.
struct FrameMark {
    bool valid = false;  // the picture looks like one of our frames
    int number = -1;     // frame number (8 bits: modulo 256)
    QColor colour;       // the clip's colour as shown
};

namespace clips {
// Folder of the shared cache (created on demand).
QString CacheDir();
// Path of the clip, made first when missing. Empty (with a test failure
// message in *error) when it cannot be made.
QString Ensure(const ClipSpec& spec, QString* error = nullptr);
// Files that must not play: "zero-byte.mp4" (empty), "text.mp4" (plain
// text), "corrupt.mp4" (an MP4 header followed by garbage). Path of the file.
QString BrokenFile(const QString& kind);

// Reads the frame number and the clip colour from a picture of a frame
// (any size: the picture is sampled at the layout's relative positions).
FrameMark ReadFrame(const QImage& picture);
// The frame picture the clip encodes (for the generator and for tests).
QImage DrawFrame(const ClipSpec& spec, int number);

// A colour is near another within `tolerance` per component.
bool Near(const QColor& a, const QColor& b, int tolerance = 48);

// The standard clips of the playback tests (made on first use).
ClipSpec Red2s();                                  // 160x120, 60 frames, 440 Hz, red
ClipSpec Green1s();                                // 30 frames, 1000 Hz, green
ClipSpec Blue3s();                                 // 90 frames, 660 Hz, blue
ClipSpec ToneOnly();                               // audio only, 1 s, 880 Hz
ClipSpec Tone3s();                                 // audio only, 3 s, 660 Hz
ClipSpec Purple1s();                               // WebM (VP8 + Vorbis), 30 frames, 440 Hz
ClipSpec Silent1s();                               // video only, 30 frames, no audio track
ClipSpec Big(int width, int height, int seconds);  // benchmark clips, 30 fps, grey
}  // namespace clips
