// The application font: stored descriptions, good and bad, and how it is
// handed to the widgets.

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "UiFixture.h"
#include "ui/AppFont.h"

// One row of the font table: `text` is the stored description, `family` and `points` are what
// parsing must yield, and `warns` says whether exactly one "WARN|Invalid font" line is expected.
struct FontCase {
    const char* text;
    const char* family;
    double points;
    bool warns;
};

// Names each row in gtest's output by its description; the empty description prints as "(empty)"
// so that row can still be told apart.
void PrintTo(const FontCase& c, std::ostream* os) {
    *os << (*c.text ? c.text : "(empty)");
}

class FontDescriptions : public UiTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontDescriptions, ParseOrFallBackToTheDefault) {
    const FontCase& c = GetParam();
    const QFont f = ParseFontDescription(c.text);
    EXPECT_EQ(f.family(), c.family) << c.text;
    EXPECT_DOUBLE_EQ(f.pointSizeF(), c.points) << c.text;
    log->Pump(20);
    EXPECT_EQ(log->Count("WARN|Invalid font"), c.warns ? 1 : 0) << c.text;
}

// Empty text falls back to Segoe UI 11 without a warning. The full QFont::toString form and the
// short "family,size" form both parse. "a,b,c,d" and ",12" fall back with one warning each.
// "DejaVu Sans,99999" keeps its family but drops the size to 11 and warns.
INSTANTIATE_TEST_SUITE_P(Texts, FontDescriptions,
                         ::testing::Values(FontCase{"", "Segoe UI", 11, false},
                                           FontCase{"DejaVu Sans,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1",
                                                    "DejaVu Sans", 14, false},
                                           FontCase{"DejaVu Serif,9", "DejaVu Serif", 9, false},
                                           FontCase{"a,b,c,d", "Segoe UI", 11, true},
                                           FontCase{",12", "Segoe UI", 11, true},
                                           FontCase{"DejaVu Sans,99999", "DejaVu Sans", 11, true}));

// A plain widget takes the new family and size. A widget marked `customFont` keeps its whole font
// (DejaVu Sans Mono 30). One marked `customFace` keeps its family but takes the new size, 17.
TEST_F(UiTest, ApplyingTheFontHonoursCustomFontAndCustomFace) {
    QWidget root;
    auto* plain = new QPushButton("plain", &root);
    auto* fixed = new QLabel("fixed", &root);
    fixed->setFont(QFont("DejaVu Sans Mono", 30));
    fixed->setProperty("customFont", true);
    auto* face = new QLabel("face", &root);
    face->setFont(QFont("DejaVu Sans Mono", 30));
    face->setProperty("customFace", true);
    const QFont before = QApplication::font();
    ApplyApplicationFont(QFont("DejaVu Serif", 17));
    EXPECT_EQ(QApplication::font().family(), "DejaVu Serif");
    EXPECT_EQ(plain->font().family(), "DejaVu Serif");
    EXPECT_EQ(plain->font().pointSize(), 17);
    EXPECT_EQ(fixed->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(fixed->font().pointSize(), 30);
    EXPECT_EQ(face->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(face->font().pointSize(), 17);
    // QApplication::font is shared by the whole process, so it is put back for later tests.
    QApplication::setFont(before);
}

TEST_F(UiTest, StoredFontIsAppliedAtCompletionButNotToTheMidiClock) {
    const QFont before = QApplication::font();
    // The font is stored in QFont::toString form under MainWindow/Font, and Complete applies it.
    settings->setValue("MainWindow/Font", QFont("DejaVu Serif", 13).toString());
    Complete();
    EXPECT_EQ(window->ApplicationFont().family(), "DejaVu Serif");
    EXPECT_EQ(window->findChild<QPushButton*>("StopAllScreens")->font().pointSize(), 13);
    // The clock keeps its own 20-point size while the 13-point font reaches the other widgets.
    EXPECT_EQ(window->findChild<QLabel*>("MidiClock")->font().pointSize(), 20);
    // Exiting writes the font back. A fresh QSettings on the ini file checks the round trip
    // through QFont::fromString.
    window->findChild<QAction*>("actionExit")->trigger();
    QFont saved;
    ASSERT_TRUE(saved.fromString(
        QSettings(IniPath(), QSettings::IniFormat).value("MainWindow/Font").toString()));
    EXPECT_EQ(saved.family(), "DejaVu Serif");
    EXPECT_EQ(saved.pointSize(), 13);
    QApplication::setFont(before);
}

TEST_F(UiTest, FontDialogIsNonNativeAndItsChoiceBecomesTheApplicationFont) {
    const QFont before = QApplication::font();
    // trigger() blocks while the modal dialog runs. This zero-delay shot runs inside the dialog's
    // event loop, finds the dialog as the active modal widget, chooses DejaVu Sans 15 and accepts,
    // which lets trigger() return.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QFontDialog::DontUseNativeDialog));
        EXPECT_FALSE(dialog->isSizeGripEnabled());
        dialog->setCurrentFont(QFont("DejaVu Sans", 15));
        dialog->accept();
    });
    window->findChild<QAction*>("actionFont")->trigger();
    EXPECT_EQ(window->ApplicationFont().pointSize(), 15);
    EXPECT_EQ(QApplication::font().pointSize(), 15);
    QApplication::setFont(before);
}

// Columns of the log and the clock's digits line up: both are drawn with a
// fixed-pitch face, also where "Consolas" is missing and fontconfig's
// preferred monospace face is not fixed-pitch.
TEST_F(UiTest, LogViewAndMidiClockAreDrawnFixedPitch) {
    // The two widgets live in different windows, the log window and the main window.
    QWidget* const widgets[] = {logWindow->findChild<QPlainTextEdit*>("LogView"),
                                window->findChild<QLabel*>("MidiClock")};
    for (QWidget* w : widgets) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->font().family(), "Consolas") << w->objectName().toStdString();
        // fontInfo() reports the face actually resolved, which can differ from the requested
        // "Consolas"; fixed pitch is checked on that resolved face.
        EXPECT_TRUE(w->fontInfo().fixedPitch()) << w->objectName().toStdString() << " drawn with "
                                                << w->fontInfo().family().toStdString();
    }
}
