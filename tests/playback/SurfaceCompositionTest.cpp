// What a screen surface composes: blank colour, the two video layers in
// their stacking order and opacities, frames and fills, and the overlay; and
// that its shown window paints the same picture from a decoded frame.
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QPainter>
#include <QWindow>

#include "PlaybackTestSupport.h"
#include "platform/ScreenSurface.h"
#include "platform/VideoPicture.h"
#include "support/DecodedFrames.h"
#include "support/MediaClips.h"

namespace {

// Every component differs from both fills and from black, so blank pixels cannot be mistaken for
// either layer.
const QColor kBlank(10, 20, 30);
const QColor kRed(200, 0, 0);
const QColor kBlue(0, 0, 200);

struct StackCase {
    int stacking;
    int alpha0;
    int alpha1;
    int upperSlot;  // the layer expected on top
};
// Names each case in test output, for example "stacking0_alpha128_255". The expected upper slot is
// not part of the name.
void PrintTo(const StackCase& c, std::ostream* os) {
    *os << "stacking" << c.stacking << "_alpha" << c.alpha0 << "_" << c.alpha1;
}

class SurfaceStacking : public ::testing::TestWithParam<StackCase> {};

TEST_P(SurfaceStacking, UpperLayerBlendsOverLowerOverBlank) {
    const StackCase c = GetParam();
    ScreenSurface surface(QStringLiteral("Stacking"));
    surface.SetGeometry(QRect(0, 0, 40, 30));
    surface.SetBlankColor(kBlank);
    surface.FillLayer(0, kRed);
    surface.FillLayer(1, kBlue);
    surface.SetVideoLayers(c.stacking, c.alpha0, c.alpha1);

    const QColor fills[2] = {kRed, kBlue};
    const int alphas[2] = {c.alpha0, c.alpha1};
    // With only slots 0 and 1, 1 - upperSlot is always the other layer.
    const int lower = 1 - c.upperSlot;
    // Composes bottom-up: the lower fill over the blank colour, then the upper fill over that. For
    // {0, 128, 255, 0}, opaque blue over the blank colour is blue, and red at 128 over it gives
    // (100, 0, 100).
    QColor expected =
        Blend(fills[c.upperSlot], alphas[c.upperSlot], Blend(fills[lower], alphas[lower], kBlank));

    QImage picture = surface.Grab();
    ASSERT_EQ(picture.size(), QSize(40, 30));
    // Two corners and the centre are checked, allowing 2 per component for rounding in the
    // surface's own blending.
    for (QPoint p : {QPoint(0, 0), QPoint(20, 15), QPoint(39, 29)})
        EXPECT_LE(Distance(expected, picture.pixel(p)), 2) << p.x() << "," << p.y();
}

// Stacking 0 expects slot 0 on top and stacking 1 expects slot 1. With both alphas at 0 only the
// blank colour remains. stacking::Unset is expected to behave like stacking 0.
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceStacking,
                         ::testing::Values(StackCase{0, 255, 0, 0}, StackCase{1, 0, 255, 1},
                                           StackCase{0, 128, 255, 0}, StackCase{1, 255, 128, 1},
                                           StackCase{0, 0, 0, 0}, StackCase{1, 100, 50, 1},
                                           StackCase{0, 60, 200, 0},
                                           StackCase{stacking::Unset, 255, 255, 0}));

// A 4x4 frame made of four 2x2 blocks.
QImage QuadFrame(QImage::Format format, const QColor q[4]) {
    QImage frame(4, 4, format);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) frame.setPixelColor(x, y, q[(y / 2) * 2 + x / 2]);
    return frame;
}

TEST(SurfaceFrames, FrameIsStretchedFillReplacesItAndClearShowsBlank) {
    ScreenSurface surface;
    surface.SetGeometry(QRect(0, 0, 200, 100));
    surface.SetBlankColor(kBlank);
    surface.SetVideoLayers(0, 255, 0);
    const QColor q[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                         QColor(255, 255, 255)};
    surface.SetFrame(0, QuadFrame(QImage::Format_RGB32, q));

    QImage picture = surface.Grab();
    // Stretched to 200x100, each block covers 100x50. The sampled points lie well inside their
    // blocks, away from the edges where scaling blends neighbours.
    const QPoint centres[4] = {QPoint(25, 12), QPoint(175, 12), QPoint(25, 87), QPoint(175, 87)};
    for (int i = 0; i < 4; ++i) EXPECT_LE(Distance(q[i], picture.pixel(centres[i])), 2) << i;

    // The fill shows as opaque (1, 2, 3) even though its own alpha is 0; only the layer alpha of
    // 255 applies.
    surface.FillLayer(0, QColor(1, 2, 3, 0));  // alpha is not used
    picture = surface.Grab();
    EXPECT_EQ(Distance(QColor(1, 2, 3), picture.pixel(100, 50)), 0);
    // A fill and a frame replace each other: filling drops the frame, and the check below shows
    // that setting a frame drops the fill.
    EXPECT_TRUE(surface.State().layers[0].frame.isNull());

    surface.SetFrame(0, QuadFrame(QImage::Format_RGB32, q));
    EXPECT_FALSE(surface.State().layers[0].fill.isValid());
    EXPECT_LE(Distance(q[3], surface.Grab().pixel(175, 87)), 2);

    // After the frame is cleared, layer 0 has neither frame nor fill, so the blank colour shows
    // exactly.
    surface.ClearFrame(0);
    EXPECT_EQ(Distance(kBlank, surface.Grab().pixel(100, 50)), 0);
}

TEST(SurfaceFrames, TransparentFramePixelsShowTheLayerBelow) {
    ScreenSurface surface;
    surface.SetGeometry(QRect(0, 0, 80, 80));
    surface.SetBlankColor(kBlank);
    surface.FillLayer(1, kBlue);
    // The top-left and bottom-right blocks are opaque red; the other two blocks are fully
    // transparent.
    const QColor q[4] = {QColor(255, 0, 0, 255), QColor(0, 0, 0, 0), QColor(0, 0, 0, 0),
                         QColor(255, 0, 0, 255)};
    surface.SetFrame(0, QuadFrame(QImage::Format_ARGB32, q));
    surface.SetVideoLayers(0, 255, 255);

    QImage picture = surface.Grab();
    // In 80x80, (10, 10) falls in the red top-left block, and (70, 10) falls in a transparent
    // block, where the blue fill of slot 1 shows through.
    EXPECT_LE(Distance(QColor(255, 0, 0), picture.pixel(10, 10)), 2);
    EXPECT_LE(Distance(kBlue, picture.pixel(70, 10)), 2);
}

TEST(SurfaceOverlay, PremultipliedOverlayIsStretchedOverTheVideo) {
    ScreenSurface surface;
    surface.SetGeometry(QRect(0, 0, 160, 40));
    surface.FillLayer(0, kRed);
    surface.SetVideoLayers(0, 255, 0);
    // Left half opaque white, right half transparent. Stretched to 160 wide, each overlay pixel
    // spans 40 columns, so x = 10 is white and x = 150 shows the red video.
    QImage overlay(4, 1, QImage::Format_ARGB32_Premultiplied);
    overlay.setPixelColor(0, 0, QColor(255, 255, 255, 255));
    overlay.setPixelColor(1, 0, QColor(255, 255, 255, 255));
    overlay.setPixelColor(2, 0, QColor(0, 0, 0, 0));
    overlay.setPixelColor(3, 0, QColor(0, 0, 0, 0));
    surface.SetOverlay(overlay);

    QImage picture = surface.Grab();
    EXPECT_LE(Distance(QColor(255, 255, 255), picture.pixel(10, 20)), 2);
    EXPECT_LE(Distance(kRed, picture.pixel(150, 20)), 2);

    surface.SetOverlay(QImage());
    // A null overlay removes it; the tolerance of 0 requires pure red.
    EXPECT_LE(Distance(kRed, surface.Grab().pixel(10, 20)), 0);
}

// A decoded frame as playback hands it over, shown by a real window: what
// the window paints is what Grab() composes, at the frame's own size and
// scaled, opaque (converted straight into the window's picture) and at
// reduced opacity over a fill or over the blank colour.
struct PaintCase {
    QSize size;
    int alpha;
    bool fillBelow;  // slot 1 filled blue under the frame, else the blank colour
};
void PrintTo(const PaintCase& c, std::ostream* os) {
    *os << c.size.width() << "x" << c.size.height() << "_alpha" << c.alpha
        << (c.fillBelow ? "_over_fill" : "_over_blank");
}

class DecodedFramePaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(DecodedFramePaint, WindowPaintsWhatGrabComposes) {
    const PaintCase c = GetParam();
    QString error;
    const QString clip = clips::Ensure(clips::Red2s(), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    const auto frames = clips::DecodeFrames(clip, 1, &error);
    ASSERT_EQ(frames.size(), 1u) << error.toStdString();
    // The frame must be 160x120 I420, so it reaches the window only through colour conversion.
    ASSERT_EQ(frames[0]->Size(), QSize(160, 120));
    ASSERT_EQ(GST_VIDEO_FRAME_FORMAT(&frames[0]->Frame()), GST_VIDEO_FORMAT_I420);

    ScreenSurface surface(QStringLiteral("Decoded"));
    surface.SetGeometry(QRect(QPoint(0, 0), c.size));
    surface.SetBlankColor(kBlank);
    if (c.fillBelow)
        surface.FillLayer(1, kBlue);
    surface.SetPicture(0, frames[0]);
    // Slot 1 is opaque only when it holds the blue fill; otherwise its alpha is 0 and the frame
    // blends over the blank colour.
    surface.SetVideoLayers(stacking::SlotZeroOnTop, c.alpha, c.fillBelow ? 255 : 0);
    surface.Show();
    ASSERT_TRUE(PumpUntil([&] {
        return surface.Window() && surface.Window()->isExposed() && surface.PaintCount() > 0;
    }));
    // Waits until the window is exposed and has painted once, then pumps 50 ms more so that later
    // paints settle before grabbing.
    PumpFor(50);

    const QImage grab = surface.Grab();
    // The window's pixels must equal Grab() exactly, at both sizes and at every opacity.
    EXPECT_EQ(GrabWindow(surface.Window()), grab);
    // The frame is really there: frame 0 of the red clip, dimmed by its opacity.
    const QColor under = c.fillBelow ? kBlue : kBlank;
    const QRgb centre = grab.pixel(c.size.width() / 2, 3 * c.size.height() / 4);
    // The tolerance of 12 allows for the YUV-to-RGB conversion of the decoded clip colour.
    EXPECT_LE(Distance(Blend(clips::Red2s().colour, c.alpha, under), centre), 12);
    // The frame mark is read only at full opacity, and it must report frame 0.
    if (c.alpha == 255) {
        const FrameMark mark = clips::ReadFrame(grab);
        EXPECT_TRUE(mark.valid);
        EXPECT_EQ(mark.number, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodedFramePaint,
                         ::testing::Values(PaintCase{QSize(160, 120), 255, false},
                                           PaintCase{QSize(320, 240), 255, false},
                                           PaintCase{QSize(160, 120), 150, true},
                                           PaintCase{QSize(320, 240), 90, false}));

TEST(SurfaceState, BadSlotsAndAlphasAreHarmless) {
    ScreenSurface surface;
    surface.SetGeometry(QRect(0, 0, 8, 8));
    // Slots outside 0 and 1 are expected to be ignored without effect.
    surface.SetLayerAlpha(2, 100);
    surface.SetLayerAlpha(-1, 100);
    surface.FillLayer(7, kRed);
    surface.SetFrame(-3, QImage(2, 2, QImage::Format_RGB32));
    surface.ClearFrame(5);
    surface.SetLayerAlpha(0, 999);
    surface.SetLayerAlpha(1, -20);
    // Alphas are clamped to 0..255, so 999 becomes 255 and -20 becomes 0; an invalid slot reads as
    // 0.
    EXPECT_EQ(surface.LayerAlpha(0), 255);
    EXPECT_EQ(surface.LayerAlpha(1), 0);
    EXPECT_EQ(surface.LayerAlpha(9), 0);
    surface.FillLayer(0, QColor());  // invalid: black
    // An invalid QColor fill paints black.
    EXPECT_EQ(Distance(QColor(0, 0, 0), surface.Grab().pixel(4, 4)), 0);
}

}  // namespace
