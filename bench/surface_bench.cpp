// Cost of composing one 1920x1080 screen (blank colour, two video layers
// with opacity, overlay with text), from ready-made RGB32 images and from
// decoded I420 frames as playback hands them over, against a plain
// full-screen image blit measured in the same run, the cost of one overlay render (a fade step),
// and how many paints the GUI thread makes for a burst of 1000 overlay
// changes and for a steady stream of changes (at most one per display frame).
#include <gst/video/video.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ScreenSurface.h"
#include "platform/VideoPicture.h"
#include "playback/ImageWindow.h"
#include "support/DecodedFrames.h"
#include "support/MediaClips.h"
#include "support/Wait.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 120;

QImage VideoFrame(int seed) {
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < kWidth; ++x) line[x] = qRgb((x + seed) & 255, (y * 3) & 255, seed);
    }
    return frame;
}

// Milliseconds per call, best of three runs of kRounds calls.
double MsPerCall(const std::function<void()>& work) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kRounds; ++i) work();
        best = std::min(best, t.nsecsElapsed() / 1e6 / kRounds);
    }
    return best;
}

using testwait::Pump;
using Pictures = std::vector<std::shared_ptr<const VideoPicture>>;

// Frames of a generated 1080p clip, decoded by GStreamer to I420.
Pictures DecodedPictures() {
    QString error;
    const QString clip = clips::Ensure(clips::Big(kWidth, kHeight, 1), &error);
    Pictures pictures;
    if (!clip.isEmpty())
        pictures = clips::DecodeFrames(clip, 8, &error);
    if (pictures.size() < 2) {
        std::printf("no decoded frames: %s\n", qPrintable(error));
        return {};
    }
    const GstVideoFrame& f = pictures[0]->Frame();
    std::printf("decoded: %zu frames of %s, %s %dx%d\n", pictures.size(),
                qPrintable(QFileInfo(clip).fileName()),
                gst_video_format_to_string(f.info.finfo->format), GST_VIDEO_FRAME_WIDTH(&f),
                GST_VIDEO_FRAME_HEIGHT(&f));
    return pictures;
}

// Each screen composed from ready-made RGB32 images (SetFrame) and from
// decoded I420 frames as playback hands them over (SetPicture, converted
// where they are painted; a new frame for every compose).
void ComposeCosts(ScreenSurface& surface, ImageWindow& overlay, const Pictures& pictures) {
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    QImage frames[2] = {VideoFrame(1), VideoFrame(2)};
    double blit = MsPerCall([&] {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, frames[0]);
    });
    auto compose = [&] {
        SurfaceState state = surface.State();
        QPainter p(&target);
        ScreenSurface::Compose(p, target.rect(), state);
    };
    size_t next = 0;
    auto composeNewPictures = [&] {
        surface.SetPicture(0, pictures[next % pictures.size()]);
        surface.SetPicture(1, pictures[(next + pictures.size() / 2) % pictures.size()]);
        ++next;
        compose();
    };
    std::printf("baseline: plain 1920x1080 blit %7.3f ms\n", blit);
    std::printf("%-38s %19s %19s\n", "compose 1920x1080", "RGB32 images", "decoded I420");

    struct Case {
        const char* label;
        int stacking, alpha0, alpha1;
        bool overlay;  // colour layer and text over the video
    };
    const Case cases[] = {
        {"one opaque layer, no overlay", stacking::SlotZeroOnTop, 255, 0, false},
        {"one opaque layer + text overlay", stacking::SlotZeroOnTop, 255, 0, true},
        {"blank + 2 layers + text overlay", stacking::SlotOneOnTop, 200, 120, true},
    };
    for (const Case& c : cases) {
        surface.SetVideoLayers(c.stacking, c.alpha0, c.alpha1);
        if (c.overlay)
            overlay.RenderOverlay();
        else
            surface.SetOverlay(QImage());
        surface.SetFrame(0, frames[0]);
        surface.SetFrame(1, frames[1]);
        const double images = MsPerCall(compose);
        const double decoded = pictures.empty() ? 0 : MsPerCall(composeNewPictures);
        std::printf("%-38s %7.3f ms (%5.2fx) %7.3f ms (%5.2fx)\n", c.label, images, images / blit,
                    decoded, decoded / blit);
    }

    double render = MsPerCall([&] {
        overlay.SetFadeLevel(128, overlay.LayerGeneration());
        overlay.RenderOverlay();
    });
    std::printf("fade step: colour layer + overlay render %5.3f ms  (%.2fx baseline)\n", render,
                render / blit);
}

// Runs `changes` on a worker while the GUI loop runs, then waits until the
// window has painted the last of them. Returns the paints and the time from
// the first change to the end of the work, in milliseconds.
uint64_t PaintsFor(ScreenSurface& surface, const std::function<void()>& changes, double* workMs) {
    std::atomic<bool> done{false};
    const uint64_t before = surface.PaintCount();
    std::thread worker([&] {
        QElapsedTimer t;
        t.start();
        changes();
        *workMs = t.nsecsElapsed() / 1e6;
        done.store(true);
    });
    while (!done.load()) Pump(1);
    worker.join();
    // One more frame, and the one after it, for the last change to be painted.
    Pump(100);
    return surface.PaintCount() - before;
}

void PaintRate(ScreenSurface& surface) {
    surface.Show();
    QElapsedTimer wait;
    wait.start();
    while (surface.PaintCount() == 0 && wait.elapsed() < 5000) Pump(5);
    Pump(100);
    const double frameMs = FrameIntervalNs(surface.Window()->screen()) / 1e6;
    std::printf("display frame: %.2f ms\n", frameMs);

    QImage overlays[2] = {QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied),
                          QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)};
    overlays[0].fill(QColor(255, 0, 0, 128));
    overlays[1].fill(QColor(0, 0, 255, 64));
    double burstMs = 0;
    const uint64_t burst = PaintsFor(
        surface,
        [&] {
            for (int i = 0; i < 1000; ++i) surface.SetOverlay(overlays[i % 2]);
        },
        &burstMs);
    std::printf(
        "burst: 1000 overlay changes in %.3f ms (%.2f frames) -> %llu paint(s)"
        "  (goal: 1 or 2)\n",
        burstMs, burstMs / frameMs, static_cast<unsigned long long>(burst));

    // A steady stream: one change per millisecond (a fade with delay 1) for 30 frames.
    double streamMs = 0;
    const uint64_t stream = PaintsFor(
        surface,
        [&] {
            QElapsedTimer t;
            t.start();
            for (int i = 0; t.elapsed() < 30 * frameMs; ++i) {
                surface.SetOverlay(overlays[i % 2]);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        &streamMs);
    std::printf("stream: 1 change/ms for %.1f ms -> %llu paints  (limit %.0f: one per frame)\n",
                streamMs, static_cast<unsigned long long>(stream), streamMs / frameMs + 1);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ScreenSurface surface(QStringLiteral("Bench"));
    surface.SetGeometry(QRect(0, 0, kWidth, kHeight));
    surface.SetBlankColor(QColor(0, 0, 40));
    surface.SetFrame(0, VideoFrame(1));
    surface.SetFrame(1, VideoFrame(2));
    ImageWindow overlay(&surface, kWidth, kHeight);
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 64, 0, 0, 0);
    overlay.SetText(QStringLiteral("Quilvane overlay text"));

    ComposeCosts(surface, overlay, DecodedPictures());
    PaintRate(surface);
    return 0;
}
