// The Overlay Image and Overlay Text tabs clicked on a real console with a
// real station: images, the solid colour with its alpha, colour fades,
// clearing, the text with its attributes and the command line it shows,
// the colour and font dialogs, and both settings groups.

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "TabFixture.h"
#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "playback/ImageWindow.h"
#include "ui/OverlayImageTab.h"
#include "ui/OverlayTextTab.h"

namespace {
// The overlay's alignment flags, as the text command sets them: the
// horizontal alignment, vertically centred.
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
// Each constant pairs a horizontal flag with AlignVCenter, so one equality check against the
// overlay's alignment covers both axes.
constexpr int kCenter = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;

// Answers the next modal dialog of type D with `drive` once it shows.
template <typename D, typename F>
void WhenShown(F drive) {
    // A zero-delay single shot runs only from an event loop, so WhenShown must be called before
    // the click that opens the dialog; the dialog's own modal loop then fires it and finds the
    // dialog as the active modal widget.
    QTimer::singleShot(0, [drive] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // ASSERT_NE inside the lambda returns only from the lambda, so a missing dialog records a
        // failure and `drive` is not called.
        ASSERT_NE(dialog, nullptr);
        drive(dialog);
    });
}
}  // namespace

// Fixture for both overlay tabs; SetUp makes PNG and JPG the image extensions, so the image table
// lists both saved kinds and leaves other files out.
class OverlayTabs : public TabTest {
  protected:
    void SetUp() override {
        TabTest::SetUp();
        app::imageExtensions = {"PNG", "JPG"};
    }
    // Adds one station, completes the console and waits until the screen's centre is near black,
    // so every later colour check starts from a known picture; the EXPECTs here report a failure
    // but do not stop the test.
    PlayStation* Ready() {
        PlayStation* s = AddStation();
        Complete();
        EXPECT_EQ(ui::CurrentStation().get(), s);
        EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), Qt::black, 4); }));
        return s;
    }
    // Writes a 40 x 30 picture of one colour into the Image folder; the format the file is saved
    // in follows the suffix of `name`.
    void SaveImage(const QString& name, const QColor& colour) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(Dir("Image") + "/" + name));
    }
};

TEST_F(OverlayTabs, ImagesAreListedAppliedAndCleared) {
    SaveImage("red.png", QColor(220, 0, 0));
    SaveImage("green.jpg", QColor(0, 200, 0));
    // A text file in the Image folder must stay out of the list, since only PNG and JPG count as
    // images here.
    QFile(Dir("Image") + "/readme.txt").open(QIODevice::WriteOnly);
    PlayStation* s = Ready();
    // Only the two images appear, green before red, in alphabetical order rather than the order
    // they were saved in.
    EXPECT_EQ(Names("ImageList"), QStringList({"green.jpg", "red.png"}));
    auto* tab = window->findChild<tabOverlayImage*>();
    EXPECT_EQ(tab->whatsThis(), "OverlayImage.html");
    ASSERT_TRUE(SelectRow("ImageList", "red.png"));
    Click("ApplyImage");
    EXPECT_TRUE(s->Overlay()->HasImageLayer());
    // The tolerance is 8 here but 16 for the JPG below, whose lossy compression may shift the
    // colour further.
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), QColor(220, 0, 0), 8); }));
    // Double-click applies too.
    auto* list = Find<QTableWidget>("ImageList");
    ASSERT_TRUE(SelectRow("ImageList", "green.jpg"));
    // Emitting cellDoubleClicked on the selected row reaches the same slot a double click would.
    emit list->cellDoubleClicked(list->currentRow(), 0);
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), QColor(0, 200, 0), 16); }));
    Click("ClearImage");
    EXPECT_FALSE(s->Overlay()->HasImageLayer());
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), Qt::black, 4); }));
    // An image that vanished is reported and the list refreshed.
    ASSERT_TRUE(SelectRow("ImageList", "red.png"));
    // The file is removed after the row is selected, so the table still offers it when Apply is
    // clicked.
    QFile::remove(Dir("Image") + "/red.png");
    Click("ApplyImage");
    EXPECT_EQ(LastMessageBoxTitle(), "Image Not Found");
    // After the failed apply the list is read again and holds only the image that still exists.
    EXPECT_EQ(Names("ImageList"), QStringList({"green.jpg"}));
    EXPECT_FALSE(s->Overlay()->HasImageLayer());
}

// Solid colour from the settings, alpha 128: the black screen is tinted by
// half; Clear Solid Color removes it.
TEST_F(OverlayTabs, SolidColourWithAlphaTintsAndClears) {
    // Alpha 128 over black scales each channel by 128/255: 0xc8 = 200 becomes about 100 and 0xff =
    // 255 becomes 128, which gives the expected QColor(0, 100, 128).
    settings->setValue("OverlayImage/SolidColor", "#00c8ff");
    settings->setValue("OverlayImage/ImageAlpha", 128);
    PlayStation* s = Ready();
    // The sample label shows the stored colour in upper case.
    EXPECT_EQ(Find<QLabel>("SolidSample")->text(), "#00C8FF");
    Click("ApplyColor");
    EXPECT_TRUE(s->Overlay()->HasColorLayer());
    // On failure the streamed name prints the colour actually found at the centre.
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), QColor(0, 100, 128), 4); }))
        << Centre(s).name().toStdString();
    Click("ClearColor");
    EXPECT_FALSE(s->Overlay()->HasColorLayer());
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), Qt::black, 4); }));
}

// Fade Out covers the picture with the solid colour step by step; Fade In
// uncovers it again. The colour comes from the real dialog.
TEST_F(OverlayTabs, FadesOutToTheSolidColourAndInAgain) {
    PlayStation* s = Ready();
    const QColor colour(240, 200, 20);
    // The handler is armed before the click, so the pending timer answers the colour dialog once
    // its modal loop starts.
    WhenShown<QColorDialog>([colour](QColorDialog* d) {
        d->setCurrentColor(colour);
        d->accept();
    });
    Click("SolidColor");
    // 240, 200, 20 in hex are F0, C8, 14.
    EXPECT_EQ(Find<QLabel>("SolidSample")->text(), "#F0C814");
    // On this bright colour the sample's text is black; the dark navy in the font test below gets
    // white text instead.
    EXPECT_TRUE(Find<QLabel>("SolidSample")->styleSheet().startsWith("color: #000000;"));
    // A large step and a short delay keep the fade brief, so the waits below see its end.
    Find<QSpinBox>("FadeStep")->setValue(51);
    Find<QSpinBox>("FadeDelay")->setValue(5);
    Click("FadeOut");
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), colour, 4); }));
    Click("FadeIn");
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), Qt::black, 4); }));
}

// Without a screen the buttons of both tabs change nothing and break nothing.
TEST_F(OverlayTabs, WithoutAScreenNothingHappens) {
    // No station is added, so CurrentStation is null and every overlay button has to return
    // without effect.
    SaveImage("red.png", QColor(220, 0, 0));
    Complete();
    ASSERT_EQ(ui::CurrentStation(), nullptr);
    Find<QPlainTextEdit>("TextMessage")->setPlainText("Hello");
    ASSERT_TRUE(SelectRow("ImageList", "red.png"));
    for (const char* name : {"ApplyImage", "ClearImage", "ApplyColor", "ClearColor", "FadeOut",
                             "FadeIn", "ApplyMessage", "ClearMessage"})
        Click(name);
    // The command line stays empty because Apply Text never reached a station.
    EXPECT_EQ(Find<QLineEdit>("TextCommand")->text(), QString());
}

// Apply Text: the overlay takes every attribute, and the command line shows
// them as the text command writes them.
TEST_F(OverlayTabs, ApplyTextSetsTheOverlayAndShowsTheCommand) {
    // Font and colour come from the settings, so every case shares `f` and red; the text,
    // rectangle, alignment, alpha and scale differ per case.
    const QFont font("DejaVu Sans", 20);
    settings->setValue("OverlayText/Font", font.toString());
    settings->setValue("OverlayText/Color", "#ff0000");
    PlayStation* s = Ready();
    const QString f = font.toString();
    // Colour is written as #AARRGGBB with the alpha first (128 is 80, so half-alpha red is
    // #80ff0000), and scale always has one decimal (2 appears as 2.0). The last two cases show no
    // rect= in the command, yet the last one still sets the overlay rectangle to (0, 5).
    const struct {
        const char* text;
        const char* rect;
        const char* radio;
        int alpha;
        double scale;
        int flags;
        QRect overlayRect;
        QString command;
    } cases[] = {
        {"Hello", "100,50", "RadioLeft", 128, 1.5, kLeft, QRect(100, 50, 0, 0),
         "text \"Hello\" font=\"" + f + "\" color=#80ff0000 align=left scale=1.5 rect=100,50"},
        {"Two words", "10,20,300,40", "RadioRight", 255, 2.0, kRight, QRect(10, 20, 300, 40),
         "text \"Two words\" font=\"" + f +
             "\" color=#ffff0000 align=right scale=2.0 rect=10,20,300,40"},
        {"Centre", "0,0,0,0", "RadioCenter", 0, 10.0, kCenter, QRect(0, 0, 0, 0),
         "text \"Centre\" font=\"" + f + "\" color=#00ff0000 align=center scale=10.0"},
        {"Say \"hi\"", "0,5", "RadioCenter", 255, 1.0, kCenter, QRect(0, 5, 0, 0),
         "text \"Say \"hi\"\" font=\"" + f + "\" color=#ffff0000 align=center scale=1.0"},
    };
    // The controls are set one case after another without a reset, so each case must set every
    // field it checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Find<QPlainTextEdit>("TextMessage")->setPlainText(c.text);
        Find<QLineEdit>("TextRect")->setText(c.rect);
        Find<QRadioButton>(c.radio)->setChecked(true);
        Find<QSpinBox>("AlphaChannel")->setValue(c.alpha);
        Find<QDoubleSpinBox>("TextScale")->setValue(c.scale);
        Click("ApplyMessage");
        EXPECT_EQ(Find<QLineEdit>("TextCommand")->text(), c.command);
        // TextSettings returns the overlay's whole state as one value, which is then compared
        // field by field with the case.
        const OverlayText o = s->Overlay()->TextSettings();
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.alignment, c.flags);
        // The overlay's colour is the stored red with the alpha from the spin box.
        EXPECT_EQ(o.colour, QColor(255, 0, 0, c.alpha));
        EXPECT_DOUBLE_EQ(o.scale, c.scale);
        EXPECT_EQ(o.rect, c.overlayRect);
        EXPECT_EQ(o.font.toString(), f);
    }
    // An empty message changes nothing, the command line included.
    const QString shown = Find<QLineEdit>("TextCommand")->text();
    // An empty message with Left checked: neither the command line nor the overlay changes.
    Find<QPlainTextEdit>("TextMessage")->setPlainText(QString());
    Find<QRadioButton>("RadioLeft")->setChecked(true);
    Click("ApplyMessage");
    EXPECT_EQ(Find<QLineEdit>("TextCommand")->text(), shown);
    // The overlay keeps the text and Center alignment of the last case.
    EXPECT_EQ(s->Overlay()->Text(), "Say \"hi\"");
    EXPECT_EQ(s->Overlay()->Alignment(), kCenter);
    // Clear Text empties the overlay's text.
    Click("ClearMessage");
    EXPECT_EQ(s->Overlay()->Text(), QString());
}

TEST_F(OverlayTabs, TextControlsRangesAndTheRectangleFilter) {
    Ready();
    auto* tab = window->findChild<tabOverlayText*>();
    EXPECT_EQ(tab->whatsThis(), "OverlayText.html");
    auto* scale = Find<QDoubleSpinBox>("TextScale");
    // The scale runs from 1.0 to 10.0 in steps of 0.1, shown with one decimal.
    EXPECT_EQ(scale->minimum(), 1.0);
    EXPECT_EQ(scale->maximum(), 10.0);
    EXPECT_EQ(scale->decimals(), 1);
    EXPECT_EQ(scale->singleStep(), 0.1);
    EXPECT_EQ(Find<QSpinBox>("AlphaChannel")->maximum(), 255);
    auto* group = window->findChild<QButtonGroup*>("AlignGroup");
    ASSERT_NE(group, nullptr);
    // QButtonGroup gives automatic ids counting down from -2 in the order the buttons were added;
    // these ids are the values stored under OverlayText/Align.
    EXPECT_EQ(group->id(Find<QRadioButton>("RadioLeft")), -2);
    EXPECT_EQ(group->id(Find<QRadioButton>("RadioCenter")), -3);
    EXPECT_EQ(group->id(Find<QRadioButton>("RadioRight")), -4);
    // The stored default alignment (1) is no button: Center is checked.
    EXPECT_EQ(group->checkedId(), -3);
    auto* rect = Find<QLineEdit>("TextRect");
    EXPECT_EQ(rect->placeholderText(), "0,0,0,0");
    // validate takes the text and cursor position by reference, so both must be variables.
    int pos = 0;
    QString typed = "1,2,3,4";
    EXPECT_EQ(rect->validator()->validate(typed, pos), QValidator::Acceptable);
    typed = "1;2";
    // A semicolon or a minus sign yields Invalid rather than Intermediate, so such characters
    // cannot be typed at all.
    EXPECT_EQ(rect->validator()->validate(typed, pos), QValidator::Invalid);
    typed = "-5";
    EXPECT_EQ(rect->validator()->validate(typed, pos), QValidator::Invalid);
    // Tab moves focus out of the message box instead of inserting a tab character.
    EXPECT_TRUE(Find<QPlainTextEdit>("TextMessage")->tabChangesFocus());
    EXPECT_TRUE(Find<QLineEdit>("TextCommand")->isReadOnly());
}

// The real font and colour dialogs: the preview names the font, the sample
// shows the colour.
TEST_F(OverlayTabs, FontAndColourDialogsUpdateThePreviewAndSample) {
    Ready();
    QFont chosen("DejaVu Serif", 26);
    // The dialog may settle on a different family if the chosen one is missing, so the checks read
    // the family back from TextFont and fix only the size 26.
    WhenShown<QFontDialog>([chosen](QFontDialog* d) {
        d->setCurrentFont(chosen);
        d->accept();
    });
    Click("SelectFont");
    auto* tab = window->findChild<tabOverlayText*>();
    const QFont font = tab->TextFont();
    EXPECT_EQ(font.pointSize(), 26);
    auto* preview = Find<QLabel>("TextPreview");
    // The preview shows the family followed by " Size:" and the point size, and is drawn in that
    // font.
    EXPECT_EQ(preview->text(), QStringLiteral("%1 Size:26").arg(font.family()));
    EXPECT_EQ(preview->font().family(), font.family());
    WhenShown<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(0, 0, 128));
        d->accept();
    });
    Click("SelectColor");
    auto* sample = Find<QLabel>("ColorSample");
    EXPECT_EQ(sample->text(), "#000080");
    // White text on this dark navy, the reverse of the black text on the bright yellow above.
    EXPECT_EQ(sample->styleSheet(),
              "color: #ffffff; background-color: #000080; border-radius: 8px;");
    // The dialog's custom colours were saved with the choice.
    EXPECT_EQ(settings->value("CustomColors/size").toInt(), 16);
    // Cancel keeps the colour.
    WhenShown<QColorDialog>([](QColorDialog* d) {
        // Reject leaves the earlier colour in place, even though the dialog was set to white.
        d->setCurrentColor(Qt::white);
        d->reject();
    });
    Click("SelectColor");
    EXPECT_EQ(tab->TextColor(), QColor(0, 0, 128));
}

TEST_F(OverlayTabs, BothGroupsAreReadAtStartAndWrittenAtExit) {
    settings->setValue("OverlayImage/SolidColor", "#123456");
    settings->setValue("OverlayImage/FadeStep", 9);
    settings->setValue("OverlayImage/FadeDelay", 700);
    settings->setValue("OverlayText/Message", "Welcome");
    settings->setValue("OverlayText/Alpha", 77);
    settings->setValue("OverlayText/Align", -4);
    settings->setValue("OverlayText/Scale", 2.5);
    settings->setValue("OverlayText/Rect", "5,6");
    Ready();
    EXPECT_EQ(Find<QSpinBox>("FadeStep")->value(), 9);
    EXPECT_EQ(Find<QSpinBox>("FadeDelay")->value(), 700);
    // ImageAlpha was not stored, so it starts at 255.
    EXPECT_EQ(Find<QSpinBox>("ImageAlpha")->value(), 255);
    EXPECT_EQ(Find<QPlainTextEdit>("TextMessage")->toPlainText(), "Welcome");
    EXPECT_EQ(Find<QSpinBox>("AlphaChannel")->value(), 77);
    // The stored Align -4 is Right's id, so Right is checked.
    EXPECT_TRUE(Find<QRadioButton>("RadioRight")->isChecked());
    EXPECT_EQ(Find<QDoubleSpinBox>("TextScale")->value(), 2.5);
    EXPECT_EQ(Find<QLineEdit>("TextRect")->text(), "5,6");
    const QFont font = window->findChild<tabOverlayText*>()->TextFont();
    EXPECT_EQ(font.pointSize(), 32);  // "Consolas" 32 when none is stored
    Find<QRadioButton>("RadioLeft")->setChecked(true);
    Find<QSpinBox>("ImageAlpha")->setValue(128);
    // Calling the exit slot directly writes both settings groups to the ini file that is read back
    // below.
    window->on_actionExit_triggered();
    QSettings written(IniPath(), QSettings::IniFormat);
    // Values left untouched come back as stored, while those changed before exit come back
    // changed: Left as -2 and the image alpha as 128.
    EXPECT_EQ(written.value("OverlayImage/SolidColor").toString(), "#123456");
    EXPECT_EQ(written.value("OverlayImage/ImageAlpha").toInt(), 128);
    EXPECT_EQ(written.value("OverlayImage/FadeDelay").toInt(), 700);
    EXPECT_EQ(written.value("OverlayText/Align").toInt(), -2);
    EXPECT_EQ(written.value("OverlayText/Message").toString(), "Welcome");
    // No text colour was stored, so the default black is written.
    EXPECT_EQ(written.value("OverlayText/Color").toString(), "#000000");
    EXPECT_EQ(written.value("OverlayText/Alpha").toInt(), 77);
    EXPECT_EQ(written.value("OverlayText/Rect").toString(), "5,6");
    QFont back;
    // The font round-trips through its string form and must equal the one the tab used.
    ASSERT_TRUE(back.fromString(written.value("OverlayText/Font").toString()));
    EXPECT_EQ(back, font);
}
