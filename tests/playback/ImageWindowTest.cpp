// The overlay as seen on the composed screen: layers and their precedence,
// fade steps against other changes, text placement, wrapping and size,
// resizing, bad input, pictures that cannot be allocated and concurrent use.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "PlaybackTestSupport.h"
#include "platform/ScreenSurface.h"
#include "playback/ImageWindow.h"

namespace {

// Fills video slot 0 in SetUp. Wherever the overlay draws nothing, the composed screen shows
// exactly this colour.
const QColor kVideo(40, 80, 160);
// The default text colour (see DefaultsAreThoseOfAFreshScreen), counted to find solid text pixels.
const QColor kYellow(255, 255, 0);

class Overlay : public ::testing::Test {
  protected:
    void SetUp() override {
        surface.SetGeometry(QRect(0, 0, 320, 240));
        surface.FillLayer(0, kVideo);
        // Stacking 0, slot 0 fully opaque and slot 1 transparent: the screen is the plain video,
        // 320x240 pixels of kVideo.
        surface.SetVideoLayers(0, 255, 0);
    }
    // The text's ink on the composed screen, over the plain video.
    QRect RenderedInk() {
        // Renders first, so the box reflects every setting changed since the last render.
        overlay.RenderOverlay();
        return InkBox(surface.Grab(), kVideo);
    }
    // Stretched to 320 wide, the green ends at x 160. The samples at x 40 and x 280 lie well
    // inside each half; at 640 wide, x 80 and x 600 do.
    static QImage HalfGreen() {  // left half opaque green, right half transparent
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x) image.setPixelColor(x, y, QColor(0, 255, 0));
        return image;
    }

    PlaybackLog log;
    ScreenSurface surface{QStringLiteral("Overlay")};
    // Declared after the surface, which it draws onto, so it is built after it and destroyed
    // before it.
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
    // QFontInfo reports the font that was actually resolved. The message prints that family, so a
    // fallback that is not fixed-pitch is visible in the failure.
    EXPECT_TRUE(QFontInfo(t.font).fixedPitch())
        << "drawn with " << QFontInfo(t.font).family().toStdString();
    // A null rectangle means the text area is the whole screen (see OverlayTextArea).
    EXPECT_TRUE(t.rect.isNull());
    EXPECT_EQ(t.scale, 1.0);
    EXPECT_EQ(overlay.Width(), 320);
    EXPECT_EQ(overlay.Height(), 240);
    EXPECT_FALSE(overlay.HasColorLayer());
    EXPECT_FALSE(overlay.HasImageLayer());
}

TEST_F(Overlay, EmptyOverlayLeavesTheVideoUnchanged) {
    overlay.RenderOverlay();
    // With no layer and no text, no picture is made at all.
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
    // The text is drawn over the tint, so its pixels keep the exact text colour instead of
    // blending with the half-white layer.
    EXPECT_GT(CountExact(picture, kYellow), 100) << "solid text pixels in the text colour";
    // LastColor keeps the layer's RGB, not the blended result.
    EXPECT_EQ(overlay.LastColor(), QColor(255, 255, 255));
}

struct ModeCase {
    int mode;
    int alpha;  // given
    // The colour layer's opacity as measured on screen, whatever alpha was given.
    int shown;  // the colour layer's opacity
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode" << c.mode << "_alpha" << c.alpha;
}

class ColourLayerModes : public Overlay, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ColourLayerModes, ModeDecidesTheOpacity) {
    const ModeCase c = GetParam();
    const QColor red(255, 0, 0);
    overlay.SetColorLayer(c.mode, c.alpha, red.red(), red.green(), red.blue());
    EXPECT_TRUE(overlay.HasColorLayer());
    EXPECT_EQ(overlay.LastColor(), red);
    overlay.RenderOverlay();
    const QImage picture = surface.Grab();
    for (QPoint p : {QPoint(5, 5), QPoint(300, 200)})
        EXPECT_LE(Distance(Blend(red, c.shown, kVideo), picture.pixel(p)), 1);
    overlay.ClearLayers();
    EXPECT_FALSE(overlay.HasColorLayer());
}

// Mode 1 takes the alpha, mode 3 is opaque, every other mode is transparent.
INSTANTIATE_TEST_SUITE_P(Cases, ColourLayerModes,
                         ::testing::Values(ModeCase{ImageWindow::kColorAlpha, 100, 100},
                                           ModeCase{ImageWindow::kColorOpaque, 10, 255},
                                           ModeCase{ImageWindow::kColorTransparent, 200, 0},
                                           ModeCase{0, 200, 0}, ModeCase{4, 255, 0},
                                           ModeCase{-1, 200, 0}, ModeCase{99, 128, 0}));

TEST_F(Overlay, ImageLayerIsShownInsteadOfAColourLayer) {
    // An image set during a colour fade, and a fade step of the same layer
    // generation after it: both layers exist, only the image is drawn.
    overlay.SetColorLayer(ImageWindow::kColorOpaque, 0, 255, 0, 0);
    ASSERT_TRUE(overlay.SetImageLayer(HalfGreen()));
    // Setting the image removes the colour layer (see SmallImageIsStretched). A step at the
    // generation current after the image brings a colour layer back beside it, which is why both
    // exist here.
    ASSERT_TRUE(overlay.SetFadeLevel(255, overlay.LayerGeneration()));
    ASSERT_TRUE(overlay.HasColorLayer());
    ASSERT_TRUE(overlay.HasImageLayer());
    overlay.RenderOverlay();
    QImage picture = surface.Grab();
    for (int y : {5, 120, 235}) {
        EXPECT_LE(Distance(QColor(0, 255, 0), picture.pixel(40, y)), 2);
        // The image's transparent right half shows the video, with no red from the colour layer
        // beneath.
        EXPECT_LE(Distance(kVideo, picture.pixel(280, y)), 2) << "no colour under the image";
    }
}

// What comes in between the start of a colour fade and one of its steps.
enum class Interruption { Clear, Image, Colour };
void PrintTo(Interruption i, std::ostream* os) {
    *os << (i == Interruption::Clear ? "clear" : i == Interruption::Image ? "image" : "colour");
}

class FadeStepAfterAChange : public Overlay, public ::testing::WithParamInterface<Interruption> {};

TEST_P(FadeStepAfterAChange, ChangesNothing) {
    // The fader's order of calls: the fade's first layer, a step...
    const uint64_t fade = overlay.SetColorLayer(ImageWindow::kColorTransparent, 0, 0, 0, 128);
    ASSERT_TRUE(overlay.SetFadeLevel(40, fade));
    // ...then a command on another thread while the next step is on its way...
    switch (GetParam()) {
        case Interruption::Clear:
            overlay.ClearLayers();
            break;
        case Interruption::Image:
            ASSERT_TRUE(overlay.SetImageLayer(HalfGreen()));
            break;
        case Interruption::Colour:
            overlay.SetColorLayer(ImageWindow::kColorAlpha, 100, 255, 255, 255);
            break;
    }
    const uint64_t after = overlay.LayerGeneration();
    // Each of the three commands begins a new generation, so the fade's steps no longer match.
    EXPECT_NE(after, fade);
    overlay.RenderOverlay();
    const QImage expected = surface.Grab();
    const bool colour = overlay.HasColorLayer();
    // ...and the steps that follow: the command's result stays.
    for (int level : {45, 50, 255}) {
        // Stale steps return false and leave the picture byte for byte as the command left it,
        // even at level 255.
        EXPECT_FALSE(overlay.SetFadeLevel(level, fade)) << level;
        overlay.RenderOverlay();
        EXPECT_EQ(surface.Grab(), expected) << level;
    }
    EXPECT_EQ(overlay.HasColorLayer(), colour);
    EXPECT_EQ(overlay.LayerGeneration(), after);
    // At (300, 120) the clear and the image, whose right half is transparent, both show the plain
    // video. The colour command shows white at 100 over it.
    EXPECT_EQ(
        Distance(
            GetParam() == Interruption::Colour ? Blend(QColor(255, 255, 255), 100, kVideo) : kVideo,
            expected.pixel(300, 120)),
        0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FadeStepAfterAChange,
                         ::testing::Values(Interruption::Clear, Interruption::Image,
                                           Interruption::Colour));

// A colour layer that cannot be made begins no generation: the steps of a
// fade that began with it leave the layers alone.
TEST(OverlayWithoutPixels, ColourFadeThatCouldNotBeginChangesNothing) {
    PlaybackLog log;
    ScreenSurface surface{QStringLiteral("Empty")};
    // A 0x0 overlay has no pixels to hold a colour layer.
    ImageWindow overlay{&surface, 0, 0};
    const uint64_t before = overlay.LayerGeneration();
    EXPECT_EQ(overlay.SetColorLayer(ImageWindow::kColorOpaque, 0, 10, 20, 30),
              ImageWindow::kNoGeneration);
    EXPECT_EQ(overlay.LayerGeneration(), before);
    // The refused layer returned kNoGeneration, and a step carrying it is refused too, so a fade
    // that never began cannot change whichever layers come later.
    EXPECT_FALSE(overlay.SetFadeLevel(128, ImageWindow::kNoGeneration));
    EXPECT_FALSE(overlay.HasColorLayer());
}

TEST_F(Overlay, SmallImageIsStretchedAndItsTransparencyShowsTheVideo) {
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 255, 255, 0, 0);
    ASSERT_TRUE(overlay.SetImageLayer(HalfGreen()));
    // Contrast with ImageLayerIsShownInsteadOfAColourLayer, where a later fade step sets a colour
    // layer beside the image.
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
    // A horizontally centred text must have its ink centre within 3 pixels of this area's centre.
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

// A null or zero rectangle uses the whole screen. A size of 0 at (100, 50) anchors the text there,
// and its area runs to the screen edge: 320 - 100 = 220 wide, 240 - 50 = 190 high. A full
// rectangle is used as given.
INSTANTIATE_TEST_SUITE_P(Cases, OverlayTextArea,
                         ::testing::Values(AreaCase{QRect(), QRect(0, 0, 320, 240)},
                                           AreaCase{QRect(0, 0, 0, 0), QRect(0, 0, 320, 240)},
                                           AreaCase{QRect(100, 50, 0, 0), QRect(100, 50, 220, 190)},
                                           AreaCase{QRect(0, 50, 0, 0), QRect(0, 0, 320, 240)},
                                           AreaCase{QRect(20, 30, 200, 100),
                                                    QRect(20, 30, 200, 100)}));

TEST_F(Overlay, AnchorMovesTextOutOfTheCentre) {
    // Eight characters are wide enough that the centred ink starts left of x 100, so the anchored
    // run can show a move.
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
    // A tolerance of 0.15 allows for glyph rounding at the larger size.
    EXPECT_NEAR(double(twice) / single, 2.0, 0.15);
}

TEST_F(Overlay, LongTextWrapsInANarrowRectangle) {
    overlay.SetText(QStringLiteral("HH"));
    const QRect line = RenderedInk();
    ASSERT_GT(line.height(), 10);
    // 120 pixels of width, so the four words of the text below have to go onto separate lines.
    const QRect area(100, 10, 120, 220);
    overlay.SetText(QStringLiteral("HHHH HHHH HHHH HHHH"));
    overlay.SetRect(area);
    const QRect ink = RenderedInk();
    EXPECT_TRUE(area.contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.height(), 3 * line.height()) << "four lines of one word each";
}

TEST_F(Overlay, TextAttributesApply) {
    overlay.SetText(QStringLiteral("HH"));
    overlay.SetAlignment(int(Qt::AlignLeft | Qt::AlignTop));
    ASSERT_TRUE(overlay.SetTextColor(QColor(255, 0, 255)));
    QRect ink = RenderedInk();
    EXPECT_LT(ink.left(), 10);
    EXPECT_LT(ink.top(), 20);
    // More than 20 pixels of exactly the new colour show that the colour was used for drawing.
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
    // The surface geometry follows, so the composed screen shows the whole 640x480 overlay and the
    // stretched layers can be sampled across it.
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
        // Black at 128 over the video, sampled at both corners and the top right, shows the colour
        // layer covers the new size.
        QColor tinted = Blend(QColor(0, 0, 0), 128, kVideo);
        for (QPoint p : {QPoint(2, 2), QPoint(639, 479), QPoint(600, 50)})
            EXPECT_LE(Distance(tinted, picture.pixel(p)), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayResize,
                         ::testing::Values(ResizeCase{true}, ResizeCase{false}));

TEST_F(Overlay, BadSizesAreRefusedOrCapped) {
    // A 0x0 size and a negative size are refused, and the width stays 320.
    EXPECT_FALSE(overlay.ResizeOverlay(0, 0));
    EXPECT_FALSE(overlay.ResizeOverlay(-4, 100));
    EXPECT_EQ(overlay.Width(), 320);
    EXPECT_TRUE(log.WaitFor(QStringLiteral("Overlay size -4x100 ignored")));
    // Capped to a square: 5760 x 5760 = 33,177,600, the pixel limit in the log line, and each side
    // is within 16384.
    EXPECT_TRUE(overlay.ResizeOverlay(30000, 30000));
    EXPECT_EQ(overlay.Width(), 5760);
    EXPECT_EQ(overlay.Height(), 5760);
    EXPECT_TRUE(log.WaitFor(QStringLiteral(
        "Overlay size 30000x30000 capped to 5760x5760 (limit 16384x16384, 33177600 pixels)")));
}

TEST_F(Overlay, ImageThatDoesNotDecodeChangesNothing) {
    QTemporaryDir dir;
    QFile bad(dir.filePath("broken.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Starts like a PNG but is not one, so decoding fails after the file has been read.
    bad.write("\x89PNG\r\n\x1a\n this is not an image");
    bad.close();
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 100, 1, 2, 3);

    QImage image = ImageWindow::LoadImageFile(bad.fileName());
    EXPECT_TRUE(image.isNull());
    // A null image is refused, and the colour layer set before it stays.
    EXPECT_FALSE(overlay.SetImageLayer(image));
    EXPECT_TRUE(overlay.HasColorLayer());
    EXPECT_TRUE(log.WaitFor(QStringLiteral("Unable to load image ") + bad.fileName()));
    EXPECT_TRUE(ImageWindow::LoadImageFile(dir.filePath("missing.png")).isNull());

    QString good = dir.filePath("good.png");
    ASSERT_TRUE(HalfGreen().save(good));
    QImage loaded = ImageWindow::LoadImageFile(good);
    // Loaded images come back premultiplied, the format the overlay's own test image uses.
    EXPECT_EQ(loaded.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(loaded.size(), QSize(4, 4));
}

TEST_F(Overlay, BadTextInputNeverBreaksARender) {
    // An invalid colour is refused, and the yellow default stays.
    EXPECT_FALSE(overlay.SetTextColor(QColor()));
    EXPECT_EQ(overlay.TextColor(), QColor(255, 255, 0));
    overlay.SetColorLayer(ImageWindow::kColorAlpha, 999, 300, -5, 70000);
    // Each component is clamped to 0..255: 999 gives 255, 300 gives 255, -5 gives 0 and 70000
    // gives 255.
    EXPECT_EQ(overlay.LastColor(), QColor(255, 0, 255));
    overlay.SetText(QStringLiteral("HH"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative size, a rectangle off screen, one whose width overflows int, one spanning almost
    // the whole int range, and one partly off screen. Every render must still give a full 320x240
    // picture.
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
    // Zero, negative, NaN, huge and tiny scales. None may change the picture size or stop a
    // render.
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
    // A font sized in pixels, at scale 2, must also give about twice the ink height.
    EXPECT_NEAR(RenderedInk().height(), 29, 8) << "pixel-sized fonts scale too";
}

// An overlay whose next pictures cannot be allocated, on request.
class StarvedOverlay : public ImageWindow {
  public:
    using ImageWindow::ImageWindow;
    std::atomic<bool> starved{false};

  protected:
    // When starved, returns a null image, the same result as an allocation that fails.
    QImage AllocatePicture(const QSize& size) override {
        return starved.load() ? QImage() : ImageWindow::AllocatePicture(size);
    }
};

TEST_F(Overlay, UnallocatablePictureKeepsThePreviousOne) {
    StarvedOverlay starving(&surface, 320, 240);
    starving.SetColorLayer(ImageWindow::kColorAlpha, 128, 255, 0, 0);
    starving.RenderOverlay();
    const QImage shown = starving.Picture();
    ASSERT_FALSE(shown.isNull());
    // cacheKey identifies the image data, so equal keys mean the surface shows this very picture.
    ASSERT_EQ(surface.State().overlay.cacheKey(), shown.cacheKey());
    const QImage screen = surface.Grab();

    starving.starved.store(true);
    starving.SetColorLayer(ImageWindow::kColorOpaque, 0, 0, 0, 255);
    starving.SetText(QStringLiteral("text"));
    starving.RenderOverlay();
    EXPECT_TRUE(log.WaitFor(QStringLiteral("WARN: Error calling CreateDIBSection()")));
    // The failed render keeps the previous picture both in the overlay and on the surface, so the
    // screen does not change.
    EXPECT_EQ(starving.Picture().cacheKey(), shown.cacheKey());
    EXPECT_EQ(surface.State().overlay.cacheKey(), shown.cacheKey());
    EXPECT_EQ(surface.Grab(), screen);

    // The next render that gets its picture shows the new state.
    starving.starved.store(false);
    starving.RenderOverlay();
    // The opaque blue layer set while starved was kept and is drawn by the first render that gets
    // its picture. Pixel (5, 5) lies away from the text.
    EXPECT_EQ(Distance(QColor(0, 0, 255), surface.Grab().pixel(5, 5)), 0);
}

TEST_F(Overlay, ConcurrentChangesAndRendersStayConsistent) {
    std::vector<std::thread> threads;
    // Four threads of 40 changes each. Only thread 0 resizes, at i 0, 10, 20 and 30, to widths 320
    // to 350.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 40; ++i) {
                overlay.SetText(QStringLiteral("T%1 %2").arg(t).arg(i));
                // Cycles through the scales 1.0, 1.5 and 2.0.
                overlay.SetScale(1.0 + (i % 3) * 0.5);
                // The components stay within 0..255: i * 6 reaches 234 at most and t * 60 reaches
                // 180.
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
    // After all threads finish, a final render must match the last size set and be the picture the
    // surface holds.
    EXPECT_EQ(last.size(), QSize(overlay.Width(), overlay.Height()));
    EXPECT_EQ(surface.State().overlay.cacheKey(), last.cacheKey()) << "the newest render is shown";
}

}  // namespace
