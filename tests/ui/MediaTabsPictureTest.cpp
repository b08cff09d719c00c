// Pictures of the three media tabs in the styled console at 1024 x 687,
// with a screen playing, kept under the build tree (artifacts/) for a
// person to look at. Every visible button and label shows its whole text,
// the tables show their column titles whole.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTabWidget>

#include "TabFixture.h"
#include "app/Globals.h"
#include "app/Startup.h"
#include "ui/AppFont.h"

TEST_F(TabTest, PicturesOfTheMediaTabsShowWholeTexts) {
    QFile qss(":/style/Quilvane.qss");
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(qss.readAll());
    const QString savedStyle = QApplication::style()->name();
    const QStringList savedVideo = app::videoExtensions, savedImage = app::imageExtensions;
    const auto restore = qScopeGuard([&] {
        app::dialogBackground = QColor();
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(savedStyle));
        app::videoExtensions = savedVideo;
        app::imageExtensions = savedImage;
    });
    // The console built under the application font it shows (the larger
    // case: the tabs are made with it, not only given it later).
    window.reset();
    log.reset();
    logWindow.reset();
    QApplication::setFont(DefaultApplicationFont());
    MakeWindows();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    qApp->setStyleSheet(sheet);
    app::dialogBackground = DialogBackgroundFromStyleSheet(sheet);
    app::videoExtensions = {"MP4"};
    app::imageExtensions = {"PNG"};
    PlayStation* s = AddStation();
    for (const char* name : {"Intro Loop.mp4", "Main Show.mp4", "Finale.mp4"})
        AddVideo(TenSeconds(), name);
    for (const char* name : {"Logo.png", "Sponsors.png"}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(Dir("Image") + "/" + name));
    }
    settings->setValue("OverlayText/Message", "Welcome to the show");
    Complete();
    ASSERT_TRUE(WaitTicks(1));
    ASSERT_TRUE(window->isVisible());
    window->resize(1024, 687);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(1024, 687));  // every tab fits the default size
    s->Play(Dir("Video") + "/Main Show.mp4", 0, 0, 80, true, 2);
    ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.isPlaying; }));
    s->Queue(Dir("Video") + "/Finale.mp4", 0, 0, 80, false);
    ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return !st.playNext.isEmpty(); }));
    ASSERT_TRUE(WaitTicks(2));

    const QString folder = QStringLiteral(QUILVANE_BUILD_DIR "/artifacts");
    QDir().mkpath(folder);
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    const struct {
        int index;
        const char* file;
    } pages[] = {{0, "video-control.png"}, {1, "overlay-image.png"}, {2, "overlay-text.png"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.file);
        tabs->setCurrentIndex(p.index);
        ASSERT_TRUE(WaitTicks(1));
        QWidget* page = tabs->widget(p.index);
        ASSERT_TRUE(window->grab().save(folder + "/" + p.file));
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
        }
        for (QLabel* l : page->findChildren<QLabel*>()) {
            if (l->isVisible()) {
                EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
            }
        }
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Our own widgets (the toolkit's parts of a table are named "qt_...").
            const QString name = w->objectName();
            if (w->isVisible() && !name.isEmpty() && !name.startsWith("qt_")) {
                EXPECT_GE(w->height(), w->minimumSizeHint().height())
                    << w->objectName().toStdString();
            }
        }
        for (QTableWidget* t : page->findChildren<QTableWidget*>()) {
            QHeaderView* header = t->horizontalHeader();
            for (int c = 0; c < t->columnCount(); ++c) {
                const QString text = t->horizontalHeaderItem(c)->text();
                EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text) + 8)
                    << text.toStdString();
            }
            // At least three whole rows at the smallest size of the console.
            EXPECT_GE(t->viewport()->height(), 3 * t->verticalHeader()->defaultSectionSize());
        }
    }
}
