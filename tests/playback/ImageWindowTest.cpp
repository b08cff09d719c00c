// The overlay as seen on the composed screen: layers, text placement and
// size, resizing, bad input and concurrent use.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "PlaybackTestSupport.h"
#include "platform/ScreenSurface.h"
#include "playback/ImageWindow.h"

namespace {

const QColor kVideo(40, 80, 160);
const QColor kYellow(255, 255, 0);

class Overlay : public ::testing::Test {
  protected:
    void SetUp() override {
        surface.SetGeometry(QRect(0, 0, 320, 240));
        surface.FillLayer(0, kVideo);
        surface.SetVideoLayers(0, 255, 0);
    }
    // The text's ink on the composed screen, over the plain video.
    QRect RenderedInk() {
        overlay.RenderOverlay();
        return InkBox(surface.Grab(), kVideo);
    }
    static QImage HalfGreen() {  // left half opaque green, right half transparent
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x) image.setPixelColor(x, y, QColor(0, 255, 0));
        return image;
    }

    PlaybackLog log;
    ScreenSurface surface{QStringLiteral("Overlay")};
    ImageWindow overlay{&surface, 320, 240};
};

TEST_F(Overlay, DefaultsAreThoseOfAFreshScreen) {
    OverlayText t = overlay.TextSettings();
    EXPECT_TRUE(t.text.isEmpty());
    EXPECT_EQ(t.alignment, 0x24);
    EXPECT_EQ(t.colour, QColor(255, 255, 0, 255));
    EXPECT_EQ(t.font.family(), QStringLiteral("Consolas"));
    EXPECT_EQ(t.font.pointSize(), 32);
    EXPECT_EQ(t.font.styleHint(), QFont::Monospace);
    EXPECT_TRUE(t.rect.isNull());
    EXPECT_EQ(t.scale, 1.0);
    EXPECT_EQ(overlay.Width(), 320);
    EXPECT_EQ(overlay.Height(), 240);
    EXPECT_FALSE(overlay.HasColorLayer());
    EXPECT_FALSE(overlay.HasImageLayer());
}

TEST_F(Overlay, EmptyOverlayLeavesTheVideoUnchanged) {
    overlay.RenderOverlay();
    EXPECT_TRUE(overlay.Picture().isNull());
    QImage picture = surface.Grab();
    EXPECT_EQ(CountExact(picture, kVideo), 320 * 240);
}

TEST_F(Overlay, HalfColourLayerBlendsWhileTextStaysOpaque) {
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 128, 255, 255, 255);
    overlay.SetText(QStringLiteral("HHHH"));
    overlay.RenderOverlay();
    QImage picture = surface.Grab();
    QColor tinted = Blend(QColor(255, 255, 255), 128, kVideo);
    for (QPoint p : {QPoint(0, 0), QPoint(319, 239), QPoint(10, 200)})
        EXPECT_LE(Distance(tinted, picture.pixel(p)), 2);
    EXPECT_GT(CountExact(picture, kYellow), 100) << "solid text pixels in the text colour";
    EXPECT_EQ(overlay.LastColor(), QColor(255, 255, 255));
}

TEST_F(Overlay, ColourLayerModes) {
    overlay.SetColorLayer(ImageWindow::kColorOpaque, 10, 0, 0, 0);
    overlay.RenderOverlay();
    EXPECT_EQ(Distance(QColor(0, 0, 0), surface.Grab().pixel(5, 5)), 0);
    overlay.SetColorLayer(ImageWindow::kColorTransparent, 200, 0, 0, 0);
    overlay.RenderOverlay();
    EXPECT_EQ(Distance(kVideo, surface.Grab().pixel(5, 5)), 0);
    overlay.ClearLayers();
    EXPECT_FALSE(overlay.HasColorLayer());
}

TEST_F(Overlay, SmallImageIsStretchedAndItsTransparencyShowsTheVideo) {
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 255, 255, 0, 0);
    ASSERT_TRUE(overlay.SetImageLayer(HalfGreen()));
    EXPECT_FALSE(overlay.HasColorLayer()) << "the image replaces the colour layer";
    overlay.RenderOverlay();
    QImage picture = surface.Grab();
    for (int y : {5, 120, 235}) {
        EXPECT_LE(Distance(QColor(0, 255, 0), picture.pixel(40, y)), 2);
        EXPECT_LE(Distance(kVideo, picture.pixel(280, y)), 2);
    }
}

struct AreaCase {
    QRect rect;
    QRect area;  // where the text must lie, horizontally centred
};
void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << "rect" << c.rect.x() << "," << c.rect.y() << "," << c.rect.width() << "x"
        << c.rect.height();
}

class OverlayTextArea : public Overlay, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(OverlayTextArea, TextLiesCentredInItsArea) {
    const AreaCase c = GetParam();
    overlay.SetText(QStringLiteral("HHHH"));
    overlay.SetRect(c.rect);
    QRect ink = RenderedInk();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(c.area.contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_NEAR(ink.center().x(), c.area.center().x(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayTextArea,
                         ::testing::Values(AreaCase{QRect(), QRect(0, 0, 320, 240)},
                                           AreaCase{QRect(0, 0, 0, 0), QRect(0, 0, 320, 240)},
                                           AreaCase{QRect(100, 50, 0, 0), QRect(100, 50, 220, 190)},
                                           AreaCase{QRect(0, 50, 0, 0), QRect(0, 0, 320, 240)},
                                           AreaCase{QRect(20, 30, 200, 100),
                                                    QRect(20, 30, 200, 100)}));

TEST_F(Overlay, AnchorMovesTextOutOfTheCentre) {
    overlay.SetText(QStringLiteral("HHHHHHHH"));
    QRect centred = RenderedInk();
    overlay.SetRect(QRect(100, 50, 0, 0));
    QRect anchored = RenderedInk();
    EXPECT_LT(centred.left(), 100);
    EXPECT_GE(anchored.left(), 100);
    EXPECT_GE(anchored.top(), 50);
}

TEST_F(Overlay, ScaleTwoDoublesTheTextHeight) {
    overlay.SetText(QStringLiteral("HH"));
    const int single = RenderedInk().height();
    overlay.SetScale(2.0);
    const int twice = RenderedInk().height();
    ASSERT_GT(single, 10);
    EXPECT_NEAR(double(twice) / single, 2.0, 0.15);
}

TEST_F(Overlay, TextAttributesApply) {
    overlay.SetText(QStringLiteral("HH"));
    overlay.SetAlignment(int(Qt::AlignLeft | Qt::AlignTop));
    ASSERT_TRUE(overlay.SetTextColor(QColor(255, 0, 255)));
    QRect ink = RenderedInk();
    EXPECT_LT(ink.left(), 10);
    EXPECT_LT(ink.top(), 20);
    EXPECT_GT(CountExact(surface.Grab(), QColor(255, 0, 255)), 20);
}

struct ResizeCase {
    bool image;  // image layer, else colour layer
};
void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << (c.image ? "image" : "colour");
}

class OverlayResize : public Overlay, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(OverlayResize, LayersAreKeptAndStretched) {
    if (GetParam().image)
        overlay.SetImageLayer(HalfGreen());
    else
        overlay.SetColorLayer(ImageWindow::kColorAlpha, 128, 0, 0, 0);
    ASSERT_TRUE(overlay.ResizeOverlay(640, 480));
    surface.SetGeometry(QRect(0, 0, 640, 480));
    overlay.RenderOverlay();
    EXPECT_EQ(overlay.Picture().size(), QSize(640, 480));
    QImage picture = surface.Grab();
    if (GetParam().image) {
        EXPECT_TRUE(overlay.HasImageLayer());
        EXPECT_LE(Distance(QColor(0, 255, 0), picture.pixel(80, 400)), 2);
        EXPECT_LE(Distance(kVideo, picture.pixel(600, 400)), 2);
    } else {
        EXPECT_TRUE(overlay.HasColorLayer());
        QColor tinted = Blend(QColor(0, 0, 0), 128, kVideo);
        for (QPoint p : {QPoint(2, 2), QPoint(639, 479), QPoint(600, 50)})
            EXPECT_LE(Distance(tinted, picture.pixel(p)), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayResize,
                         ::testing::Values(ResizeCase{true}, ResizeCase{false}));

TEST_F(Overlay, BadSizesAreRefusedOrCapped) {
    EXPECT_FALSE(overlay.ResizeOverlay(0, 0));
    EXPECT_FALSE(overlay.ResizeOverlay(-4, 100));
    EXPECT_EQ(overlay.Width(), 320);
    EXPECT_TRUE(log.WaitFor(QStringLiteral("Overlay size -4x100 ignored")));
    EXPECT_TRUE(overlay.ResizeOverlay(30000, 30000));
    EXPECT_EQ(overlay.Width(), 8192);
    EXPECT_EQ(overlay.Height(), 8192);
    EXPECT_TRUE(log.WaitFor(
        QStringLiteral("Overlay size 30000x30000 capped to 8192x8192 (limit 16384x16384")));
}

TEST_F(Overlay, ImageThatDoesNotDecodeChangesNothing) {
    QTemporaryDir dir;
    QFile bad(dir.filePath("broken.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x89PNG\r\n\x1a\n this is not an image");
    bad.close();
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 100, 1, 2, 3);

    QImage image = ImageWindow::LoadImageFile(bad.fileName());
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(overlay.SetImageLayer(image));
    EXPECT_TRUE(overlay.HasColorLayer());
    EXPECT_TRUE(log.WaitFor(QStringLiteral("Unable to load image ") + bad.fileName()));
    EXPECT_TRUE(ImageWindow::LoadImageFile(dir.filePath("missing.png")).isNull());

    QString good = dir.filePath("good.png");
    ASSERT_TRUE(HalfGreen().save(good));
    QImage loaded = ImageWindow::LoadImageFile(good);
    EXPECT_EQ(loaded.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(loaded.size(), QSize(4, 4));
}

TEST_F(Overlay, BadTextInputNeverBreaksARender) {
    EXPECT_FALSE(overlay.SetTextColor(QColor()));
    EXPECT_EQ(overlay.TextColor(), QColor(255, 255, 0));
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 999, 300, -5, 70000);
    EXPECT_EQ(overlay.LastColor(), QColor(255, 0, 255));
    overlay.SetText(QStringLiteral("HH"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QRect rects[] = {QRect(-50, -20, -10, -10), QRect(500, 400, 0, 0),
                           QRect(QPoint(std::numeric_limits<int>::min(), 5), QPoint(-1, 4)),
                           QRect(QPoint(-2000000000, 0), QPoint(2000000000, 100)),
                           QRect(-30, -30, 100, 100)};
    for (const QRect& r : rects) {
        overlay.SetRect(r);
        overlay.RenderOverlay();
        EXPECT_EQ(overlay.Picture().size(), QSize(320, 240));
    }
    overlay.SetRect(QRect());
    for (double scale : {0.0, -1.0, nan, 1e9, 1e-9}) {
        overlay.SetScale(scale);
        overlay.RenderOverlay();
        EXPECT_EQ(overlay.Picture().size(), QSize(320, 240));
    }
    overlay.ClearLayers();
    QFont pixelFont;
    pixelFont.setPixelSize(20);
    overlay.SetFont(pixelFont);
    overlay.SetScale(2.0);
    EXPECT_NEAR(RenderedInk().height(), 29, 8) << "pixel-sized fonts scale too";
}

TEST_F(Overlay, UnallocatablePictureKeepsThePreviousOne) {
    QImage marker(2, 2, QImage::Format_ARGB32_Premultiplied);
    marker.fill(QColor(255, 0, 0));
    surface.SetOverlay(marker);
    ImageWindow empty(&surface, 0, 0);  // no size: no picture can be made
    empty.SetText(QStringLiteral("text"));
    empty.RenderOverlay();
    EXPECT_TRUE(log.WaitFor(QStringLiteral("WARN: Error calling CreateDIBSection()")));
    EXPECT_EQ(surface.State().overlay.cacheKey(), marker.cacheKey());
}

TEST_F(Overlay, ConcurrentChangesAndRendersStayConsistent) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 40; ++i) {
                overlay.SetText(QStringLiteral("T%1 %2").arg(t).arg(i));
                overlay.SetScale(1.0 + (i % 3) * 0.5);
                overlay.SetTextColor(QColor(i * 6, 255 - i * 6, t * 60));
                if (i % 3 == 0)
                    overlay.SetColorLayer(1, i * 6, t * 60, 0, 0);
                if (i % 5 == 0)
                    overlay.SetImageLayer(HalfGreen());
                if (i % 7 == 0)
                    overlay.ClearLayers();
                if (t == 0 && i % 10 == 0)
                    overlay.ResizeOverlay(320 + i, 240);
                overlay.RenderOverlay();
            }
        });
    }
    for (auto& th : threads) th.join();
    overlay.RenderOverlay();
    QImage last = overlay.Picture();
    EXPECT_EQ(last.size(), QSize(overlay.Width(), overlay.Height()));
    EXPECT_EQ(surface.State().overlay.cacheKey(), last.cacheKey()) << "the newest render is shown";
}

}  // namespace
