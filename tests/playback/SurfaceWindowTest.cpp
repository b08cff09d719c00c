// The surface's window on the GUI thread: what it paints, its flags, how
// often a stream of changes makes it paint, creation and destruction from worker
// threads, and sizes that are refused or capped.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "PlaybackTestSupport.h"
#include "platform/ScreenSurface.h"

namespace {

// Window() is checked first because the window may not exist yet; the check then requires exposure
// and at least one paint.
bool Painted(const ScreenSurface& surface) {
    return surface.Window() && surface.Window()->isExposed() && surface.PaintCount() > 0;
}

TEST(SurfaceWindow, PaintsWhatGrabComposes) {
    ScreenSurface surface(QStringLiteral("Screen 1"));
    surface.SetGeometry(QRect(0, 0, 120, 90));
    surface.SetBlankColor(QColor(0, 40, 0));
    surface.FillLayer(0, QColor(200, 100, 0));
    surface.SetVideoLayers(0, 128, 0);
    QImage overlay(2, 2, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    overlay.setPixelColor(0, 0, QColor(255, 255, 255));
    surface.SetOverlay(overlay);
    surface.Show();
    ASSERT_TRUE(PumpUntil([&] { return Painted(surface); }));
    PumpFor(50);

    QWindow* window = surface.Window();
    EXPECT_EQ(window->geometry(), QRect(0, 0, 120, 90));
    EXPECT_EQ(window->title(), QStringLiteral("Screen 1"));
    // The stretched 2x2 overlay and the half-opaque fill must come out the same in the window as
    // in Grab().
    EXPECT_EQ(GrabWindow(window), surface.Grab());
}

TEST(SurfaceWindow, FramelessToolWindowAboveOthersOnlyInKiosk) {
    ScreenSurface surface;
    surface.SetGeometry(QRect(10, 10, 32, 32));
    surface.Show();
    ASSERT_TRUE(PumpUntil([&] { return Painted(surface); }));
    QWindow* window = surface.Window();
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::Tool, Qt::WindowDoesNotAcceptFocus,
                                Qt::WindowTransparentForInput})
        EXPECT_TRUE(window->flags().testFlag(flag)) << flag;
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowStaysOnTopHint));

    surface.SetKiosk(true);
    // Flag changes are applied asynchronously, so the loop is pumped until the window shows them.
    EXPECT_TRUE(PumpUntil([&] { return window->flags().testFlag(Qt::WindowStaysOnTopHint); }));
    surface.SetKiosk(false);
    EXPECT_TRUE(PumpUntil([&] { return !window->flags().testFlag(Qt::WindowStaysOnTopHint); }));

    surface.Hide();
    EXPECT_TRUE(PumpUntil([&] { return !window->isVisible(); }));
}

TEST(SurfaceWindow, SteadyChangesPaintAtMostOncePerDisplayFrame) {
    ScreenSurface surface;
    surface.SetGeometry(QRect(0, 0, 160, 120));
    surface.FillLayer(0, QColor(0, 0, 255));
    surface.Show();
    ASSERT_TRUE(PumpUntil([&] { return Painted(surface); }));
    PumpFor(50);
    QWindow* window = surface.Window();
    // The length of one display frame in ms, for example about 16.7 ms at 60 Hz.
    const double frameMs = FrameIntervalNs(window->screen()) / 1e6;

    QImage overlays[2] = {QImage(160, 120, QImage::Format_ARGB32_Premultiplied),
                          QImage(160, 120, QImage::Format_ARGB32_Premultiplied)};
    overlays[0].fill(QColor(255, 0, 0, 128));
    overlays[1].fill(QColor(0, 255, 0, 64));
    // The atomic flag is written by the worker and read by the GUI thread's pump.
    std::atomic<bool> done{false};
    const uint64_t before = surface.PaintCount();
    QElapsedTimer elapsed;
    elapsed.start();
    // A steady stream of changes (a fast fade, several layers of video) over
    // about 25 display frames, while the GUI thread runs its loop.
    std::thread worker([&] {
        QElapsedTimer t;
        t.start();
        // A change arrives about every 200 µs, so many changes fall into each display frame.
        for (int i = 0; t.elapsed() < 25 * frameMs; ++i) {
            surface.SetOverlay(overlays[i % 2]);
            surface.SetLayerAlpha(0, i % 256);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Ends on a fixed state, so the final picture can be compared with Grab().
        surface.SetOverlay(overlays[0]);
        surface.SetLayerAlpha(0, 200);
        done.store(true);
    });
    const bool finished = PumpUntil([&] { return done.load(); }, 30000);
    // Paints are counted before the join, so this number covers only the stream itself.
    const uint64_t duringStream = surface.PaintCount() - before;
    worker.join();
    ASSERT_TRUE(finished);
    // The last change is painted, however the changes fell into frames.
    EXPECT_TRUE(PumpUntil([&] { return GrabWindow(window) == surface.Grab(); }));

    const uint64_t paints = surface.PaintCount() - before;
    const double frames = elapsed.nsecsElapsed() / 1e6 / frameMs;
    // Paints may not exceed the elapsed display frames plus 2. For example, 500 ms at 16.7 ms per
    // frame is 30 frames, which allows 32 paints.
    EXPECT_LE(double(paints), frames + 2) << paints << " paints in " << frames << " frames";
    // Painting goes on while the changes keep coming (not only once they stop).
    EXPECT_GE(duringStream, 1u);
}

TEST(SurfaceWindow, WorkerThreadsCreateAndDestroySurfaces) {
    // Counts the windows that existed before, so only the surfaces' windows are compared.
    const qsizetype baseline = QGuiApplication::topLevelWindows().size();
    std::vector<std::unique_ptr<ScreenSurface>> kept;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            auto surface = std::make_unique<ScreenSurface>(QStringLiteral("W%1").arg(i));
            surface->SetGeometry(QRect(i * 40, 0, 40, 30));
            surface->FillLayer(0, QColor(0, 100, 0));
            surface->SetVideoLayers(0, 255, 0);
            surface->Show();
            // The vector is filled on the worker and read on the GUI thread only after join(),
            // which orders the two.
            kept.push_back(std::move(surface));
        }
        // One that dies on the worker before its window ever existed.
        ScreenSurface transient(QStringLiteral("Transient"));
        // This surface is destroyed when the lambda ends, and it may leave no window behind.
        transient.Show();
    });
    worker.join();

    ASSERT_TRUE(PumpUntil([&] {
        for (auto& s : kept)
            if (!Painted(*s))
                return false;
        return true;
    }));
    for (auto& s : kept) {
        // Surfaces made on a worker must still have their windows on the GUI thread.
        EXPECT_EQ(s->Window()->thread(), QCoreApplication::instance()->thread());
        EXPECT_TRUE(s->Window()->isVisible());
    }
    // Exactly three new windows: the transient surface added none.
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), baseline + 3);

    // Destroyed on the GUI thread: gone at once; on a worker: gone once the
    // GUI thread has run the queued destruction.
    QPointer<QWindow> first = kept[0]->Window();
    kept[0].reset();
    // A reset on the GUI thread must delete the window at once, which the QPointer shows.
    EXPECT_TRUE(first.isNull());
    std::thread closer([&] {
        // Resets on another thread; the windows disappear only after the GUI thread runs the
        // queued destruction, hence the pump below.
        kept[1].reset();
        kept[2].reset();
    });
    closer.join();
    EXPECT_TRUE(PumpUntil([&] { return QGuiApplication::topLevelWindows().size() == baseline; }));
}

// The size asked for, whether SetGeometry accepts it, the size that results, and the expected log
// text, or null when no line may appear.
struct SizeCase {
    QSize requested;
    bool accepted;
    QSize result;
    const char* logPart;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.requested.width() << "x" << c.requested.height();
}

class SurfaceSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SurfaceSizes, RefusedOrCappedWithALogLine) {
    const SizeCase c = GetParam();
    PlaybackLog log;
    ScreenSurface surface(QStringLiteral("Sized"));
    // Starts at 20x10, so a refused request can be seen keeping this size.
    surface.SetGeometry(QRect(0, 0, 20, 10));
    EXPECT_EQ(surface.SetGeometry(QRect(QPoint(3, 4), c.requested)), c.accepted);
    EXPECT_EQ(surface.Geometry().size(), c.result);
    if (c.accepted) {
        EXPECT_EQ(surface.Geometry().topLeft(), QPoint(3, 4));
    }
    if (c.logPart) {
        EXPECT_TRUE(log.WaitFor(QString::fromUtf8(c.logPart)));
        // Exactly one line contains ": Sized", so the message appears once.
        EXPECT_EQ(log.CountContaining(QStringLiteral(": Sized")), 1);
    } else {
        PumpFor(10);
        // After 10 ms of pumping, no line may mention "Surface size".
        EXPECT_EQ(log.CountContaining(QStringLiteral("Surface size")), 0);
    }
}

// Non-positive sides are refused and 20x10 stays. 30000x30000 becomes 5760x5760, whose 33177600
// pixels are exactly the pixel limit. 15360x2160 also equals the limit and is kept. 7680x4321 is
// 33185280 pixels, over the limit, so it becomes 7679x4320 (33173280). 20000x100 only exceeds the
// side limit of 16384.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceSizes,
    ::testing::Values(SizeCase{QSize(0, 0), false, QSize(20, 10), "Surface size 0x0 ignored"},
                      SizeCase{QSize(-5, 10), false, QSize(20, 10), "Surface size -5x10 ignored"},
                      SizeCase{QSize(10, -1), false, QSize(20, 10), "Surface size 10x-1 ignored"},
                      SizeCase{QSize(30000, 30000), true, QSize(5760, 5760),
                               "Surface size 30000x30000 capped to 5760x5760 (limit 16384x16384, "
                               "33177600 pixels)"},
                      SizeCase{QSize(15360, 2160), true, QSize(15360, 2160), nullptr},
                      SizeCase{QSize(7680, 4321), true, QSize(7679, 4320),
                               "Surface size 7680x4321 capped to 7679x4320"},
                      SizeCase{QSize(20000, 100), true, QSize(16384, 100),
                               "Surface size 20000x100 capped to 16384x100"},
                      SizeCase{QSize(1920, 1080), true, QSize(1920, 1080), nullptr}));

TEST(SurfaceSizeCap, StaysWithinBothLimits) {
    for (QSize s : {QSize(16384, 16384), QSize(16384, 5000), QSize(12000, 9000), QSize(7, 9),
                    QSize(100000, 1), QSize(1, 100000)}) {
        // Every result must fit both limits and keep each side at least 1. A size already within
        // both limits must come back unchanged. 16384x16384 fits the side limit but is far over
        // the pixel count.
        QSize c = CapSurfaceSize(s);
        EXPECT_LE(c.width(), kMaxSurfaceSide);
        EXPECT_LE(c.height(), kMaxSurfaceSide);
        EXPECT_LE(int64_t(c.width()) * c.height(), kMaxSurfacePixels);
        EXPECT_GE(c.width(), 1);
        EXPECT_GE(c.height(), 1);
        if (int64_t(s.width()) * s.height() <= kMaxSurfacePixels && s.width() <= kMaxSurfaceSide &&
            s.height() <= kMaxSurfaceSide) {
            EXPECT_EQ(c, s);
        }
    }
    // Shrinking for the pixel count keeps the aspect ratio.
    QSize c = CapSurfaceSize(QSize(16000, 8000));
    // 16000x8000 is 128000000 pixels, so it must shrink, keeping the 2:1 ratio within 0.01.
    EXPECT_NEAR(double(c.width()) / c.height(), 2.0, 0.01);
}

}  // namespace
