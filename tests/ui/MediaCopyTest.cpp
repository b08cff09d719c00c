// Media import from a drive and export of the media folders: the selection
// dialog, the copy dialog and the copy worker, with real files in the
// test's folder, the drive presented through the mount table, and the copy
// on its real thread.

#include <sys/resource.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableWidget>
#include <QThread>
#include <csignal>

#include "ConsoleStyle.h"
#include "UiFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/MessageBox.h"
#include "support/FakeDeviceTree.h"
#include "support/FileSizeLimit.h"
#include "ui/CopyDialog.h"
#include "ui/MediaDialog.h"

namespace {

// Worker thread: waits (bounded) until `done` holds; the main thread is
// never waited for, only the flags it sets.
void SpinUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) QThread::msleep(1);
}

QString Summary(int selected, int copied, int failed) {
    const QString gap(4, QChar(0x00A0));
    return QString("Selected: %1").arg(selected) + gap + QString("Copied: %1").arg(copied) + gap +
           QString("Failed: %1").arg(failed);
}

QString Line(const QWidget* dialog, const char* name) {
    const auto* label = dialog->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// A left click (or a double click) as the mouse delivers it.
void Click(QWidget* widget, QPoint at, bool twice) {
    auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    if (twice) {
        send(QEvent::MouseButtonDblClick);
        send(QEvent::MouseButtonRelease);
    }
}

QPushButton* Button(const QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(name);
}
}  // namespace

class MediaCopy : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        saved = {app::scriptExtensions, app::videoExtensions, app::imageExtensions};
        // "DUAL" is in both the image and the video list.
        app::scriptExtensions = {"TXT"};
        app::videoExtensions = {"MP4", "MKV", "DUAL"};
        app::imageExtensions = {"PNG", "JPG", "DUAL"};
        app::EditConfig([](AppSettings& c) { c.importPopup = false; });
    }
    void TearDown() override {
        UiTest::TearDown();
        app::scriptExtensions = saved[0];
        app::videoExtensions = saved[1];
        app::imageExtensions = saved[2];
    }

    void Put(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(f.write(content), content.size());
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every entry of a media folder (hidden ones and folders too), sorted.
    QStringList Entries(const QString& folder) const {
        QStringList names =
            QDir(Dir(folder))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
        return names;
    }

    // The drive `stick` as the mount table shows it at completion, and the
    // import dialog opened from its Media menu entry, its scan done.
    MediaDialog* OpenImport(const QString& stick) {
        QFile mounts(Dir("mounts"));
        EXPECT_TRUE(mounts.open(QIODevice::WriteOnly));
        mounts.write("/dev/sdz1 " + stick.toUtf8() + " vfat rw 0 0\n");
        mounts.close();
        sys.AddDisk("sdz", FakeDeviceTree::kUsb, true);
        sys.AddPartition("sdz", "sdz1");
        window->SetMountTable(Dir("mounts"), sys.Tree());
        Complete();
        QAction* entry = nullptr;
        for (QAction* a : window->MediaMenu()->actions())
            if (a->data().toString() == stick)
                entry = a;
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return nullptr;
        entry->trigger();
        return ScannedDialog();
    }
    MediaDialog* OpenExport() {
        Complete();
        window->findChild<QAction*>("actionExport")->trigger();
        return ScannedDialog();
    }
    // The shown dialog of type T (closed ones wait for their deletion).
    template <typename T>
    T* Shown() const {
        for (T* d : window->findChildren<T*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    MediaDialog* ScannedDialog() {
        MediaDialog* dialog = Shown<MediaDialog>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(WaitUntil([&] { return !dialog->Scanning(); }));
        }
        return dialog;
    }
    // Presses OK; the copy dialog it opened (null when none) and its end.
    CopyDialog* PressOk(MediaDialog* dialog) {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return Shown<CopyDialog>();
    }
    bool WaitDone(const CopyDialog* copy) {
        return WaitUntil([&] { return Button(copy, "Button")->text() == "Close"; }, 20000);
    }
    static QTableWidget* Table(const MediaDialog* d) { return d->findChild<QTableWidget*>(); }
    // Rows as "type word|file|checked".
    static QStringList Rows(const MediaDialog* d) {
        QStringList rows;
        const QTableWidget* t = Table(d);
        for (int r = 0; r < t->rowCount(); ++r)
            rows << t->item(r, 0)->text() + "|" + t->item(r, 1)->text() + "|" +
                        (d->IsChecked(r) ? "on" : "off");
        rows.sort();
        return rows;
    }

    QList<QStringList> saved;
    FakeDeviceTree sys;
};

// A drive with nested folders, hidden files and links to folders: every
// media file is listed once, checked, typed by its suffix (image first), and
// imported flat into the folder of its type.
TEST_F(MediaCopy, ImportFromADriveCopiesEveryMediaFileFlatIntoItsFolder) {
    const QString stick = Dir("stick");
    Put(stick + "/shows/2024/one.mp4", "video one");
    Put(stick + "/shows/two.MKV", "video two");
    Put(stick + "/three.mp4", "video three");
    Put(stick + "/pics/deep/p.png", "picture");
    Put(stick + "/.hidden.jpg", "hidden picture");
    Put(stick + "/scripts/show.txt", "play x");
    Put(stick + "/both.dual", "both lists");
    Put(stick + "/notes.doc", "not media");
    ASSERT_TRUE(QFile::link(stick + "/shows", stick + "/pics/shows-again"));
    ASSERT_TRUE(QFile::link(stick, stick + "/pics/loop"));
    const QDateTime old(QDate(2019, 5, 4), QTime(12, 30), Qt::UTC);
    {
        QFile f(stick + "/three.mp4");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    MediaDialog* dialog = OpenImport(stick);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Import Multimedia Files (" + stick + ")");
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    QStringList headers;
    for (int c = 0; c < Table(dialog)->columnCount(); ++c)
        headers << Table(dialog)->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Type", "File", "Size", "Timestamp", "Import"}));
    EXPECT_EQ(Rows(dialog), QStringList({
                                "Image|" + stick + "/.hidden.jpg|on",
                                "Image|" + stick + "/both.dual|on",
                                "Image|" + stick + "/pics/deep/p.png|on",
                                "Script|" + stick + "/scripts/show.txt|on",
                                "Video|" + stick + "/shows/2024/one.mp4|on",
                                "Video|" + stick + "/shows/two.MKV|on",
                                "Video|" + stick + "/three.mp4|on",
                            }));
    CopyDialog* copy = PressOk(dialog);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->windowTitle(), "Importing from " + stick);
    // Both dialogs are modal, and shown without waiting: OK returned here.
    EXPECT_EQ(copy->windowModality(), Qt::ApplicationModal);
    ASSERT_TRUE(WaitDone(copy));
    EXPECT_EQ(Line(copy, "LineOne"), "Media Operation Completed");
    EXPECT_EQ(Line(copy, "LineThree"), Summary(7, 7, 0));
    EXPECT_EQ(Line(copy, "LineFour"), "");
    EXPECT_EQ(copy->findChild<QProgressBar*>()->value(), 100);
    EXPECT_EQ(Entries("Video"), QStringList({"one.mp4", "three.mp4", "two.MKV"}));
    EXPECT_EQ(Entries("Image"), QStringList({".hidden.jpg", "both.dual", "p.png"}));
    EXPECT_EQ(Entries("Script"), QStringList({"show.txt"}));
    EXPECT_EQ(Read(Dir("Video/one.mp4")), "video one");
    EXPECT_EQ(Read(Dir("Image/p.png")), "picture");
    EXPECT_EQ(QFileInfo(Dir("Video/three.mp4")).lastModified().toUTC(), old);
    EXPECT_TRUE(log->WaitFor("INFO|Copying " + stick + "/three.mp4 to " + Dir("Video/three.mp4")));
    // "Close" closes the dialog, which goes with its worker and thread.
    QPointer<CopyDialog> gone(copy);
    Button(copy, "Button")->click();
    EXPECT_TRUE(WaitUntil([&] { return gone.isNull(); }));
}

// Two files of one name in different folders of the drive: the second
// fails (the first stays) unless overwriting, when it replaces the first.
TEST_F(MediaCopy, SameNameTwiceOnTheDriveFailsOrReplacesAfterTheOverwriteSwitch) {
    const struct {
        bool overwrite;
        QByteArray kept;
        int copied;
        int failed;
    } cases[] = {{false, "first", 1, 1}, {true, "second", 2, 0}};
    const QString stick = Dir("stick");
    Put(stick + "/a/clip.mp4", "first");
    Put(stick + "/b/clip.mp4", "second");
    MediaDialog* dialog = OpenImport(stick);
    ASSERT_NE(dialog, nullptr);
    // The folder walk's order decides which comes first: the jobs follow it.
    const QList<CopyJob> jobs = dialog->Jobs();
    ASSERT_EQ(jobs.size(), 2);
    const bool aFirst = jobs[0].source.endsWith("/a/clip.mp4");
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overwrite);
        QFile::remove(Dir("Video/clip.mp4"));
        log->Clear();
        window->MediaMenu()->actions().last()->trigger();
        MediaDialog* again = ScannedDialog();
        ASSERT_NE(again, nullptr);
        again->findChild<QCheckBox*>("cb_Overwrite")->setChecked(c.overwrite);
        CopyDialog* copy = PressOk(again);
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(WaitDone(copy));
        EXPECT_EQ(Line(copy, "LineThree"), Summary(2, c.copied, c.failed));
        const QByteArray expected =
            c.kept == "first" ? (aFirst ? "first" : "second") : (aFirst ? "second" : "first");
        EXPECT_EQ(Read(Dir("Video/clip.mp4")), expected);
        EXPECT_EQ(Entries("Video"), QStringList({"clip.mp4"}));
        EXPECT_EQ(log->Count("WARN|Error copying " + jobs[1].source), c.failed);
        copy->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Export: the selection buttons, the destination checks, the stored
// destination, and no copy without a checked row.
TEST_F(MediaCopy, ExportChecksTheDestinationAndStoresIt) {
    Put(Dir("Video/v.mp4"), "v");
    Put(Dir("Video/pic-in-video.png"), "not a video");  // not a video: not offered
    Put(Dir("Video/sub/deep.mp4"), "deeper");           // subfolder: not offered
    Put(Dir("Image/i.png"), "i");
    Put(Dir("Image/both.dual"), "both");
    Put(Dir("Script/s.txt"), "s");
    MediaDialog* dialog = OpenExport();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export Multimedia Files");
    EXPECT_EQ(Table(dialog)->horizontalHeaderItem(4)->text(), "Export");
    EXPECT_EQ(Rows(dialog), QStringList({"Image|both.dual|off", "Image|i.png|off",
                                         "Script|s.txt|off", "Video|v.mp4|off"}));
    // Folders in the order video, image, script.
    EXPECT_EQ(Table(dialog)->item(0, 0)->text(), "Video");
    EXPECT_EQ(Table(dialog)->item(3, 0)->text(), "Script");

    const struct {
        const char* button;
        QStringList checked;  // type words of the checked rows, sorted
    } presses[] = {
        {"SelectImage", {"Image", "Image"}},
        {"SelectScript", {"Image", "Image", "Script"}},
        {"SelectNone", {}},
        {"SelectVideo", {"Video"}},
        {"SelectAll", {"Image", "Image", "Script", "Video"}},
        {"SelectNone", {}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.button);
        Button(dialog, p.button)->click();
        QStringList checked;
        for (int r = 0; r < Table(dialog)->rowCount(); ++r)
            if (dialog->IsChecked(r))
                checked << Table(dialog)->item(r, 0)->text();
        checked.sort();
        EXPECT_EQ(checked, p.checked);
    }
    // A double click on a row, and a click on the box, toggle the box.
    dialog->show();
    QTableWidget* table = Table(dialog);
    const struct {
        int column;
        bool twice;
        bool checked;  // afterwards
    } clicks[] = {{1, true, true}, {0, true, false}, {4, false, true}, {4, false, false}};
    for (const auto& k : clicks) {
        SCOPED_TRACE(k.column);
        const QPoint at = table->visualRect(table->model()->index(0, k.column)).center();
        Click(table->viewport(), at, k.twice);
        EXPECT_EQ(dialog->IsChecked(0), k.checked);
    }

    auto* target = dialog->findChild<QLineEdit*>("TargetPath");
    const struct {
        QString path;
        QString title;  // of the warning; empty: accepted
    } destinations[] = {
        {"", "Missing Export Destination"},
        {Dir("nowhere"), "Invalid Export Destination"},
        {Dir("out"), ""},
    };
    QDir().mkpath(Dir("out"));
    QPointer<MediaDialog> open(dialog);
    for (const auto& d : destinations) {
        SCOPED_TRACE(d.path.toStdString());
        target->setText(d.path);
        PressOk(dialog);
        if (d.title.isEmpty())
            break;
        EXPECT_EQ(LastMessageBoxTitle(), d.title);
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(LastMessageBoxText(), "The selected destination does not exist.");
    // No row was checked: no copy, but the destination is kept for next time.
    EXPECT_EQ(Shown<CopyDialog>(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return open.isNull(); }));
    EXPECT_EQ(app::Config()->exportPath, Dir("out"));
    EXPECT_EQ(QSettings(IniPath(), QSettings::IniFormat).value("Application/ExportPath"),
              Dir("out"));
    window->findChild<QAction*>("actionExport")->trigger();
    MediaDialog* next = ScannedDialog();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->findChild<QLineEdit*>("TargetPath")->text(), Dir("out"));
}

// Exporting into a media folder copies each file onto itself: refused and
// counted failed, with and without overwriting, and the file stays whole.
TEST_F(MediaCopy, ACopyOntoItselfIsRefusedAndTheFileKept) {
    Put(Dir("Video/clip.mp4"), "the only copy");
    Put(Dir("Image/pic.png"), "picture");
    Complete();
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        log->Clear();
        window->findChild<QAction*>("actionExport")->trigger();
        MediaDialog* dialog = ScannedDialog();
        ASSERT_NE(dialog, nullptr);
        Button(dialog, "SelectAll")->click();
        dialog->findChild<QCheckBox*>("cb_Overwrite")->setChecked(overwrite);
        dialog->findChild<QLineEdit*>("TargetPath")->setText(Dir("Video"));
        CopyDialog* copy = PressOk(dialog);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->windowTitle(), "Importing to " + Dir("Video"));
        ASSERT_TRUE(WaitDone(copy));
        EXPECT_EQ(Line(copy, "LineThree"), Summary(2, 1, 1));
        EXPECT_EQ(Read(Dir("Video/clip.mp4")), "the only copy");
        EXPECT_EQ(Read(Dir("Video/pic.png")), "picture");
        EXPECT_EQ(Entries("Video"), QStringList({"clip.mp4", "pic.png"}));
        EXPECT_EQ(log->Count("WARN|Error copying " + Dir("Video/clip.mp4") + " to " +
                             Dir("Video/clip.mp4")),
                  1);
        copy->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(Dir("Video/pic.png"));
    }
}

// The copy dialog on its own, with jobs from the video folder of a drive.
class CopyRun : public MediaCopy {
  protected:
    // `count` files "f1.mp4".. of `size` bytes on the drive, with their jobs
    // into the video folder.
    QList<CopyJob> Files(int count, int size = 16) {
        QList<CopyJob> jobs;
        for (int n = 1; n <= count; ++n) {
            const QString name = QString("f%1.mp4").arg(n);
            Put(Dir("stick/" + name), QByteArray(size, char('a' + n)));
            jobs.append({Dir("stick/" + name), Dir("Video/" + name)});
        }
        return jobs;
    }
    CopyDialog* Start(QList<CopyJob> jobs, bool overwrite, FileCopyWorker::Hook hook) {
        auto* copy = new CopyDialog("Importing from " + Dir("stick"), std::move(jobs), overwrite,
                                    window.get(), std::move(hook));
        copy->show();
        return copy;
    }
};

// One job: the progress line shows it at 100 percent before the copy.
TEST_F(CopyRun, OneJobShowsItsProgressThenTheSummary) {
    std::atomic<bool> reached{false};
    std::atomic<bool> seen{false};
    CopyDialog* copy = Start(Files(1), false, [&](const FileCopyWorker&, int, qint64 bytes) {
        if (bytes != 0)
            return;
        reached = true;
        SpinUntil([&] { return seen.load(); });
    });
    ASSERT_TRUE(WaitUntil([&] { return reached.load(); }));
    EXPECT_TRUE(WaitUntil([&] { return Line(copy, "LineOne") == "Copying file 1 of 1"; }));
    EXPECT_EQ(copy->findChild<QProgressBar*>()->value(), 100);
    EXPECT_EQ(Line(copy, "LineThree"), Dir("stick/f1.mp4"));
    EXPECT_EQ(Line(copy, "LineFour"), Dir("Video/f1.mp4"));
    EXPECT_EQ(Button(copy, "Button")->text(), "Abort");
    seen = true;
    ASSERT_TRUE(WaitDone(copy));
    EXPECT_EQ(Line(copy, "LineOne"), "Media Operation Completed");
    EXPECT_EQ(Line(copy, "LineThree"), Summary(1, 1, 0));
    EXPECT_TRUE(copy->findChild<QLabel*>("LineThree")->alignment() & Qt::AlignHCenter);
}

// "Abort" pressed during the third of ten files: the third is finished, the
// fourth never started.
TEST_F(CopyRun, AbortDuringTheThirdFileFinishesItAndStops) {
    std::atomic<bool> third{false};
    CopyDialog* copy =
        Start(Files(10), false, [&](const FileCopyWorker& worker, int file, qint64 bytes) {
            if (file != 3 || bytes != 0)
                return;
            third = true;
            SpinUntil([&] { return worker.AbortRequested(); });
        });
    ASSERT_TRUE(WaitUntil([&] { return third.load(); }));
    QPushButton* abort = Button(copy, "Button");
    abort->click();
    EXPECT_FALSE(abort->isEnabled());
    ASSERT_TRUE(WaitDone(copy));
    EXPECT_TRUE(abort->isEnabled());
    EXPECT_EQ(Line(copy, "LineOne"), "Media Operation Aborted");
    EXPECT_EQ(Line(copy, "LineThree"), Summary(10, 3, 0));
    EXPECT_EQ(Entries("Video"), QStringList({"f1.mp4", "f2.mp4", "f3.mp4"}));
    EXPECT_EQ(Read(Dir("Video/f3.mp4")), QByteArray(16, 'd'));
}

// Failures during a copy are counted, logged and lose nothing: a
// destination that fills up keeps its old file and no temporary file; a
// drive that goes away fails every remaining file.
TEST_F(CopyRun, FailuresAreCountedAndLoseNothing) {
    enum class Fault { DiskFull, DriveGone };
    const struct {
        Fault fault;
        const char* name;
        int copied;
        int failed;
        QStringList left;  // the video folder afterwards
    } cases[] = {
        {Fault::DiskFull, "disk full", 3, 1, {"f1.mp4", "f2.mp4", "f3.mp4", "f4.mp4"}},
        {Fault::DriveGone, "drive gone", 1, 3, {"f1.mp4", "f2.mp4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Dir("stick")).removeRecursively();
        QDir(Dir("Video")).removeRecursively();
        QDir().mkpath(Dir("Video"));
        log->Clear();
        QList<CopyJob> jobs = Files(4, 1024);
        Put(Dir("Video/f2.mp4"), "old second file");
        std::unique_ptr<FileSizeLimit> limit;
        FileCopyWorker::Hook hook;
        if (c.fault == Fault::DiskFull) {
            Put(Dir("stick/f2.mp4"), QByteArray(256 * 1024, 'x'));  // beyond the limit
            limit = std::make_unique<FileSizeLimit>(64 * 1024);
            ASSERT_TRUE(limit->Ok());
        } else {
            const QString stick = Dir("stick");
            hook = [stick](const FileCopyWorker&, int file, qint64 bytes) {
                if (file == 2 && bytes == 0)
                    QDir(stick).removeRecursively();
            };
        }
        CopyDialog* copy = Start(jobs, true, hook);
        ASSERT_TRUE(WaitDone(copy));
        limit.reset();
        EXPECT_EQ(Line(copy, "LineOne"), "Media Operation Completed");
        EXPECT_EQ(Line(copy, "LineThree"), Summary(4, c.copied, c.failed));
        EXPECT_EQ(Entries("Video"), c.left);
        EXPECT_EQ(Read(Dir("Video/f2.mp4")), "old second file");
        EXPECT_EQ(log->Count("WARN|Error copying "), c.failed);
        EXPECT_EQ(
            log->Count("WARN|Error copying " + Dir("stick/f2.mp4") + " to " + Dir("Video/f2.mp4")),
            1);
        copy->close();
    }
}

// Closing the dialog, or the window that owns it going away (as at exit),
// while a file is half copied: the copy stops and the thread ends before the
// dialog goes; the file half copied is dropped and its old version kept.
TEST_F(CopyRun, ClosingDuringACopyStopsItAndLosesNothing) {
    const struct {
        const char* name;
        bool ownerGoes;
    } cases[] = {{"dialog closed", false}, {"owner deleted", true}};
    constexpr int kSize = 3 << 20;  // several pieces per file
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Dir("Video")).removeRecursively();
        QDir().mkpath(Dir("Video"));
        QList<CopyJob> jobs = Files(3, kSize);
        Put(Dir("Video/f2.mp4"), "old second file");
        auto owner = std::make_unique<QWidget>();
        std::atomic<bool> half{false};
        auto* copy = new CopyDialog("Importing from stick", jobs, true, owner.get(),
                                    [&](const FileCopyWorker& worker, int file, qint64 bytes) {
                                        if (file != 2 || bytes == 0)
                                            return;
                                        half = true;
                                        SpinUntil([&] { return worker.Cancelled(); });
                                    });
        copy->show();
        QPointer<CopyDialog> alive(copy);
        ASSERT_TRUE(WaitUntil([&] { return half.load(); }));
        if (c.ownerGoes) {
            owner.reset();
        } else {
            copy->close();
            EXPECT_FALSE(copy->Running());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(Entries("Video"), QStringList({"f1.mp4", "f2.mp4"}));
        EXPECT_EQ(Read(Dir("Video/f1.mp4")).size(), kSize);
        EXPECT_EQ(Read(Dir("Video/f2.mp4")), "old second file");
    }
}

// A drive with thousands of files is walked off the main thread; the count
// found so far is shown and the table fills when the walk is done. A dialog
// closed while walking cancels the walk.
TEST_F(MediaCopy, AThousandsOfFilesDriveFillsTheTableWhenScanned) {
    constexpr int kFiles = 3000;
    const QString stick = Dir("stick");
    for (int n = 0; n < kFiles; ++n)
        Put(stick + QString("/d%1/clip%2.mp4").arg(n % 30).arg(n), "v");
    Complete();
    {
        // A walk cancelled before it begins finds nothing.
        MediaScan cancelled({{stick, true, QChar()}});
        cancelled.Cancel();
        cancelled.start();
        ASSERT_TRUE(cancelled.wait(10000));
        EXPECT_EQ(cancelled.Found(), 0);
        EXPECT_TRUE(cancelled.Entries().isEmpty());
        // A dialog closed while walking (or after) waits for its walk to end.
        MediaDialog closedEarly(MediaDialog::Mode::Import, stick, window.get());
        closedEarly.close();
    }
    MediaDialog dialog(MediaDialog::Mode::Import, stick, window.get());
    dialog.show();
    auto* status = dialog.findChild<QLabel*>("ScanStatus");
    EXPECT_TRUE(status->text().startsWith("Searching for media files: "));
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Scanning(); }, 30000));
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(Table(&dialog)->rowCount(), kFiles);
    EXPECT_EQ(dialog.Jobs().size(), kFiles);
}

// Both dialogs styled as the program styles them, as pictures under the
// build tree (artifacts/); every button's text is whole and nothing sticks
// out of its parent.
TEST_F(CopyRun, PicturesShowEveryTextWhole) {
    const ConsoleStyle style;
    ASSERT_TRUE(style.Loaded());
    const QString folder = QStringLiteral(QUILVANE_BUILD_DIR "/artifacts");
    QDir().mkpath(folder);
    auto check = [&](QWidget* w, const QString& file) {
        SCOPED_TRACE(file.toStdString());
        w->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->grab().save(folder + "/" + file));
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!c->isVisible() || !c->parentWidget())
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
            EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()))
                << c->objectName().toStdString();
        }
    };
    Put(Dir("stick/shows/opening.mp4"), QByteArray(2048, 'v'));
    Put(Dir("stick/logo.png"), QByteArray(512, 'i'));
    Put(Dir("stick/show.txt"), "play x");
    Put(Dir("Image/logo.png"), "i");
    Put(Dir("Video/intro.mp4"), "v");
    for (auto mode : {MediaDialog::Mode::Import, MediaDialog::Mode::Export}) {
        const bool import = mode == MediaDialog::Mode::Import;
        MediaDialog dialog(mode, Dir("stick"), window.get());
        ASSERT_TRUE(WaitUntil([&] { return !dialog.Scanning(); }));
        if (!import) {
            dialog.SetChecked(0, true);
            dialog.findChild<QLineEdit*>("TargetPath")->setText("/media/kiosk/STICK/export");
        }
        check(&dialog, import ? "media-import-dialog.png" : "media-export-dialog.png");
    }
    CopyDialog* copy = Start(Files(2), false, {});
    ASSERT_TRUE(WaitDone(copy));
    check(copy, "copy-dialog.png");
    copy->close();
}
