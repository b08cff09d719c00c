// The overlay verbs of "/Command" on the real program, shown on an X server
// of the test's own: what each verb leaves on the screen (read back from the
// screen), the clamps of the colour verbs, and names and colours that are
// refused without touching the screen.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>

#include "tests/support/HttpClient.h"
#include "tests/support/Program.h"
#include "tests/support/WebProgramSuite.h"
#include "tests/support/XServer.h"

namespace {
const QRect kScreen(0, 0, 160, 120);

bool Same(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Every pixel of `picture` within `tolerance` of `colour`.
bool AllOf(const QImage& picture, QRgb colour, int tolerance = 2) {
    if (picture.isNull())
        return false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!Same(picture.pixel(x, y), colour, tolerance))
                return false;
    return true;
}

// Where the pixels of (pure) `colour` are: their bounding box, empty when none.
QRect Where(const QImage& picture, QRgb colour) {
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (Same(picture.pixel(x, y), colour, 40))
                box |= QRect(x, y, 1, 1);
    return box;
}

class OverlayProgram : public WebProgramSuite<OverlayProgram> {
  protected:
    static void SetUpTestSuite() {
        x = std::make_unique<XServer>();
        if (!x->Start())
            return;
        ProgramInstance::Options options;
        options.screens = 1;
        options.args = QStringList{"-kiosk"};  // the console hidden, the screen on top
        options.env["DISPLAY"] = x->Display();
        options.env["QT_QPA_PLATFORM"] = "xcb";
        Launch(options, [](const ProgramInstance& p) {
            QImage magenta(32, 32, QImage::Format_RGB32);
            magenta.fill(QColor(255, 0, 255));
            return magenta.save(p.Home() + "/Image/magenta.png") &&
                   magenta.save(p.Home() + "/outside.png");
        });
    }
    static void TearDownTestSuite() {
        WebProgramSuite::TearDownTestSuite();
        x.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(program) << "no X server";
        WebProgramSuite::SetUp();
        if (HasFatalFailure())
            return;
        // Every case begins on an empty overlay, whose picture is the screen's own.
        ASSERT_EQ(Send(R"({"verb":"clear-all-overlays"})").status, 200);
        ASSERT_TRUE(Until([](const QImage& s) { return AllOf(s, s.pixel(0, 0)) && !s.isNull(); }));
        background = Screen().pixel(80, 60);
    }

    HttpAnswer Send(const std::string& body) { return PostCommand(Port(), body); }
    QImage Screen() { return x->Grab(kScreen); }
    // Reads the screen until `done` holds for it (at most 5 s).
    bool Until(const std::function<bool(const QImage&)>& done) {
        for (int i = 0; i < 100; ++i) {
            if (done(Screen()))
                return true;
            program->Wait(50);
        }
        return false;
    }
    // The screen no longer changes: two grabs 300 ms apart agree.
    QImage Settled() {
        QImage last = Screen();
        for (int i = 0; i < 20; ++i) {
            program->Wait(300);
            QImage now = Screen();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    static inline std::unique_ptr<XServer> x;  // the screen's display, started before the program
    QRgb background = 0;
};
}  // namespace

// "solid" covers the screen with the colour at the alpha, clamped to 0..255;
// "clear" takes it away again.
TEST_F(OverlayProgram, SolidColoursAtTheClampedAlphaAndClearRemovesThem) {
    ASSERT_EQ(Send(R"({"verb":"solid","imageColor":"#FF0000","imageAlpha":300,"screen":0})").body,
              "Command success");
    EXPECT_TRUE(Until([](const QImage& s) { return AllOf(s, qRgb(255, 0, 0)); }));
    ASSERT_EQ(Send(R"({"verb":"clear","screen":0})").status, 200);
    EXPECT_TRUE(Until([this](const QImage& s) { return AllOf(s, background); }));

    // Alpha below 0 is 0: the colour layer lets the screen through unchanged.
    ASSERT_EQ(Send(R"({"verb":"solid","imageColor":"#00FF00","imageAlpha":-40,"screen":0})").status,
              200);
    EXPECT_TRUE(AllOf(Settled(), background));
}

// A colour that is no colour, and a picture name that is no bare name, are
// refused with a reason and leave the screen as it was.
TEST_F(OverlayProgram, RefusedColoursAndNamesLeaveTheScreenAlone) {
    struct Case {
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {R"({"verb":"solid","imageAlpha":255,"screen":0})", "Invalid color"},
        {R"({"verb":"solid","imageColor":"#GG0000","imageAlpha":255,"screen":0})", "Invalid color"},
        {R"({"verb":"fadeout","imageColor":"nocolour","imageStep":255,"screen":0})",
         "Invalid color"},
        {R"({"verb":"wipe","screen":0})", "Invalid color"},
        {R"({"verb":"text","textMsg":"X","textColor":"#12","screen":0})", "Invalid color"},
        {R"({"verb":"image","imageFile":"../outside.png","screen":0})", "Invalid file name"},
        {R"({"verb":"image","imageFile":"","screen":0})", "Invalid file name"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = Send(c.body);
        EXPECT_EQ(answer.status, 400) << c.body;
        EXPECT_EQ(answer.body, c.text) << c.body;
    }
    EXPECT_TRUE(AllOf(Settled(), background));
}

// "image" shows a picture of the images folder stretched over the screen; a
// file that is not there changes nothing and still succeeds.
TEST_F(OverlayProgram, ImageShowsAPictureOfTheImagesFolder) {
    EXPECT_EQ(Send(R"({"verb":"image","imageFile":"missing.png","screen":0})").body,
              "Command success");
    EXPECT_TRUE(AllOf(Settled(), background));
    ASSERT_EQ(Send(R"({"verb":"image","imageFile":"magenta.png","screen":0})").status, 200);
    EXPECT_TRUE(Until([](const QImage& s) { return AllOf(s, qRgb(255, 0, 255)); }));
}

// "wipe" fills the screen's picture with the colour.
TEST_F(OverlayProgram, WipeFillsTheScreen) {
    ASSERT_EQ(Send(R"({"verb":"wipe","wipeColor":"#0000FF","screen":0})").status, 200);
    EXPECT_TRUE(Until([](const QImage& s) { return AllOf(s, qRgb(0, 0, 255)); }));
    ASSERT_EQ(Send(R"({"verb":"wipe","wipeColor":"#000000","screen":0})").status, 200);
    EXPECT_TRUE(Until([](const QImage& s) { return AllOf(s, qRgb(0, 0, 0)); }));
}

// A fade steps the overlay to the colour ("fadeout") or away from it
// ("fadein"); a step of 0 is 1 and a delay of 5000 is 1000, so that fade is
// still on its way when "clear-all-overlays" aborts it.
TEST_F(OverlayProgram, FadesReachTheirEndOrAreAborted) {
    const int finished = program->CountLines("Fade cycle finished: Screen 1 Fader");
    ASSERT_EQ(Send(R"({"verb":"fadeout","imageColor":"#00FF00","imageStep":255,"imageDelay":0,)"
                   R"("screen":0})")
                  .status,
              200);
    EXPECT_TRUE(Until([](const QImage& s) { return AllOf(s, qRgb(0, 255, 0)); }));
    EXPECT_TRUE(program->WaitForLine("Fade cycle finished: Screen 1 Fader"));
    ASSERT_EQ(Send(R"({"verb":"fadein","imageColor":"#00FF00","imageStep":300,"imageDelay":-9,)"
                   R"("screen":0})")
                  .status,
              200);
    EXPECT_TRUE(Until([this](const QImage& s) { return AllOf(s, background); }));
    for (int i = 0;
         i < 50 && program->CountLines("Fade cycle finished: Screen 1 Fader") < finished + 2; ++i)
        program->Wait(100);
    EXPECT_EQ(program->CountLines("Fade cycle finished: Screen 1 Fader"), finished + 2);

    const int aborted = program->CountLines("Fade cycle aborted: Screen 1 Fader");
    ASSERT_EQ(Send(R"({"verb":"fadeout","imageColor":"#00FF00","imageStep":0,"imageDelay":5000,)"
                   R"("screen":0})")
                  .status,
              200);
    ASSERT_TRUE(program->WaitForLine("Fade cycle starting: Screen 1 Fader"));
    program->Wait(1500);
    // One level a second: far from the colour yet.
    const QRgb early = Screen().pixel(80, 60);
    EXPECT_LE(qGreen(early), qGreen(background) + 10) << std::hex << early;
    ASSERT_EQ(Send(R"({"verb":"clear-all-overlays"})").status, 200);
    EXPECT_TRUE(program->WaitForLine("Fade cycle aborted: Screen 1 Fader"));
    EXPECT_EQ(program->CountLines("Fade cycle aborted: Screen 1 Fader"), aborted + 1);
    EXPECT_EQ(program->CountLines("Fade cycle finished: Screen 1 Fader"), finished + 2);
    EXPECT_TRUE(AllOf(Settled(), background));
}

// "text" sets the whole style at once: placed left, centred or right, each
// centred vertically, inside the rectangle when one is given, and drawn at
// the plain size when no scale is given. "empty" takes the text away.
TEST_F(OverlayProgram, TextIsPlacedAsAskedAndEmptyRemovesIt) {
    const QRgb green = qRgb(0, 255, 0);
    struct Case {
        const char* members;
        std::function<bool(const QRect&)> placed;
        const char* what;
    };
    const Case cases[] = {
        {R"("textAlign":0)", [](const QRect& r) { return r.left() < 20 && r.right() < 140; },
         "left"},
        {R"("textAlign":2)", [](const QRect& r) { return r.right() > 140 && r.left() > 20; },
         "right"},
        {R"("textAlign":1)",
         [](const QRect& r) { return std::abs(r.center().x() - 80) <= 8 && r.left() > 10; },
         "centred"},
        {R"("textAlign":0,"textRect":"80,0,80,120")", [](const QRect& r) { return r.left() >= 78; },
         "inside the rectangle"},
        {R"("textAlign":7,"textRect":"80,10,80,x")", [](const QRect& r) { return r.left() >= 78; },
         "alignment kept, an invalid height 0: from (80, 10) to the corner"},
    };
    for (const Case& c : cases) {
        const std::string body =
            std::string(R"({"verb":"text","textMsg":"II","textSize":20,"textColor":"#00FF00",)") +
            c.members + R"(,"screen":0})";
        ASSERT_EQ(Send(body).body, "Command success") << body;
        ASSERT_TRUE(Until([&](const QImage& s) { return !Where(s, green).isEmpty(); }))
            << body << "\n"
            << program->Output().right(2000).toStdString();
        const QRect box = Where(Settled(), green);
        EXPECT_TRUE(c.placed(box)) << c.what << ": " << box.x() << "," << box.y() << " "
                                   << box.width() << "x" << box.height();
        // Centred vertically, not at the top.
        EXPECT_NEAR(box.center().y(), 60, 8) << c.what;
    }
    ASSERT_EQ(Send(R"({"verb":"empty","screen":0})").status, 200);
    EXPECT_TRUE(Until([this](const QImage& s) { return AllOf(s, background); }));
}

// A "textScale" multiplies the size; without one, or with one of 0 or
// below (which would draw nothing), the overlay keeps the scale it has.
TEST_F(OverlayProgram, TextScaleIsKeptWhenMissingOrNotPositive) {
    const QRgb green = qRgb(0, 255, 0);
    auto height = [&](const char* scale) {
        const std::string body =
            std::string(R"({"verb":"text","textMsg":"II","textSize":10,"textColor":"#00FF00",)") +
            R"("textAlign":1)" + scale + R"(,"screen":0})";
        EXPECT_EQ(Send(body).body, "Command success") << body;
        EXPECT_TRUE(Until([&](const QImage& s) { return !Where(s, green).isEmpty(); })) << body;
        return Where(Settled(), green).height();
    };
    const int plain = height(R"(,"textScale":1)");
    const int tripled = height(R"(,"textScale":3.0)");
    EXPECT_GT(tripled, 2 * plain);
    EXPECT_EQ(height(""), tripled);
    EXPECT_EQ(height(R"(,"textScale":0)"), tripled);
    EXPECT_EQ(height(R"(,"textScale":-2)"), tripled);
    EXPECT_EQ(height(R"(,"textScale":"big")"), tripled);
    EXPECT_EQ(height(R"(,"textScale":1)"), plain);
}
