// Cost of composing one 1920x1080 screen (blank colour, two video layers
// with opacity, overlay with text) against a plain full-screen image blit
// measured in the same run, the cost of one overlay render (a fade step),
// and how many paints a burst of 1000 overlay changes costs the GUI thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/ScreenSurface.h"
#include "playback/ImageWindow.h"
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

void ComposeCosts(ScreenSurface& surface, ImageWindow& overlay) {
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    QImage frame = VideoFrame(1);
    double blit = MsPerCall([&] {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, frame);
    });
    auto compose = [&] {
        SurfaceState state = surface.State();
        QPainter p(&target);
        ScreenSurface::Compose(p, target.rect(), state);
    };
    std::printf("baseline: plain 1920x1080 blit         %7.3f ms\n", blit);

    surface.SetVideoLayers(stacking::SlotZeroOnTop, 255, 0);
    surface.SetOverlay(QImage());
    double playing = MsPerCall(compose);
    std::printf("playing: one opaque layer, no overlay  %7.3f ms  (%.2fx baseline)\n", playing,
                playing / blit);

    overlay.RenderOverlay();
    double withText = MsPerCall(compose);
    std::printf("playing + overlay with text            %7.3f ms  (%.2fx baseline)\n", withText,
                withText / blit);

    surface.SetVideoLayers(stacking::SlotOneOnTop, 200, 120);
    double full = MsPerCall(compose);
    std::printf("full: blank + 2 layers + text overlay  %7.3f ms  (%.2fx baseline)\n", full,
                full / blit);

    double render = MsPerCall([&] {
        overlay.SetFadeLevel(128);
        overlay.RenderOverlay();
    });
    std::printf("fade step: colour layer + overlay render %5.3f ms  (%.2fx baseline)\n", render,
                render / blit);
}

void PaintBurst(ScreenSurface& surface) {
    surface.Show();
    QElapsedTimer wait;
    wait.start();
    while (surface.PaintCount() == 0 && wait.elapsed() < 5000) Pump(5);
    Pump(100);
    QImage overlays[2] = {QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied),
                          QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)};
    overlays[0].fill(QColor(255, 0, 0, 128));
    overlays[1].fill(QColor(0, 0, 255, 64));
    const uint64_t before = surface.PaintCount();
    double burstMs = 0;
    std::thread worker([&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i) surface.SetOverlay(overlays[i % 2]);
        burstMs = t.nsecsElapsed() / 1e6;
    });
    worker.join();
    Pump(200);
    std::printf("burst: 1000 overlay changes in %.3f ms -> %llu paint(s)\n", burstMs,
                static_cast<unsigned long long>(surface.PaintCount() - before));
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

    ComposeCosts(surface, overlay);
    PaintBurst(surface);
    return 0;
}
