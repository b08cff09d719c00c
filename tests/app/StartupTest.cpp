// Start-up helpers: switches, the dialog colour of the style sheet, the
// critical popup's arguments.

#include <gtest/gtest.h>

#include <QFile>

#include "app/Startup.h"

TEST(Startup, SwitchesAreWholeArgumentsAnyCaseAnywhere) {
    struct Case {
        QStringList args;
        bool windows, kiosk, clean;
    } cases[] = {
        {{"prog"}, false, false, false},
        {{"prog", "-kiosk"}, false, true, false},
        {{"prog", "-KIOSK"}, false, true, false},
        {{"prog", "-Kiosk", "-CLEAN", "-windows"}, true, true, true},
        {{"prog", "-kiosk=1"}, false, false, false},
        {{"prog", "--kiosk"}, false, false, false},
        {{"prog", "kiosk", "-unknown", "x"}, false, false, false},
        {{"prog", "other", "-clean"}, false, false, true},
        {{"-kiosk"}, false, false, false},  // argument 0 is the program itself
    };
    for (const Case& c : cases) {
        Switches s = ParseSwitches(c.args);
        EXPECT_EQ(s.windows, c.windows) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.kiosk, c.kiosk) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.clean, c.clean) << c.args.join(' ').toStdString();
    }
}

TEST(Startup, DialogBackgroundComesFromTheQDialogRule) {
    struct Case {
        const char* qss;
        QColor expected;
    } cases[] = {
        {"QDialog { background-color: #102030; }", QColor(0x10, 0x20, 0x30)},
        {"QWidget{color:red}\nQDialog{color:white;background-color:red}", QColor(Qt::red)},
        {"QDialog, QMessageBox { background-color: #abcdef }", QColor(0xab, 0xcd, 0xef)},
        {"/* QDialog { background-color: red } */ QWidget { background-color: blue }", QColor()},
        {"QDialog QPushButton { background-color: red }", QColor()},
        {"QDialog { color: red }", QColor()},
        {"QDialog { background-color: notacolour }", QColor()},
        {"", QColor()},
        {"QDialog { background-color: #123", QColor()},  // unterminated rule
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogBackgroundFromStyleSheet(c.qss), c.expected) << c.qss;
}

TEST(Startup, EmbeddedStyleSheetHasADialogColour) {
    QFile f(":/style/Quilvane.qss");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(DialogBackgroundFromStyleSheet(QString::fromUtf8(f.readAll())).isValid());
}

TEST(Startup, CriticalPopupArgumentsNameBothValuesWhenNoTextIsGiven) {
    QStringList args = SystemMessageArguments(0x1234, -1, QString());
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], "Quilvane Critical Exception");
    EXPECT_EQ(args[1],
              "The application has detected an unrecoverable system error!\n\nwParam = "
              "0x00001234\nlParam = 0xFFFFFFFF");
    EXPECT_EQ(args[2], "266256");
    EXPECT_EQ(SystemMessageArguments(1, 2, "given")[1], "given");
}
