// The collection compiled with the program (every page there, no broken
// link, every page the console names present) and the help window's files:
// created when missing, registered again when the program moved, kept in
// the data folder when the program's folder cannot be written, and damaged
// files reported while the window still opens.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

#include "HelpFixture.h"
#include "app/Globals.h"
#include "ui/HelpBrowser.h"

namespace {
const QString kNamespace = QString::fromLatin1(HelpWindow::kNamespace);

QStringList SourcePages() {
    return QDir(QStringLiteral(QUILVANE_SOURCE_DIR "/resources/help"))
        .entryList({"*.html"}, QDir::Files, QDir::Name);
}

// The anchors a page defines (id="..." or name="...").
QSet<QString> Anchors(const QByteArray& html) {
    QSet<QString> out;
    static const QRegularExpression re(R"((?:\bid|\bname)\s*=\s*["']([^"']+)["'])",
                                       QRegularExpression::CaseInsensitiveOption);
    for (const auto& m : re.globalMatch(QString::fromUtf8(html))) out.insert(m.captured(1));
    return out;
}

QStringList Links(const QByteArray& html) {
    QStringList out;
    static const QRegularExpression re(R"(\b(?:href|src)\s*=\s*["']([^"']*)["'])",
                                       QRegularExpression::CaseInsensitiveOption);
    for (const auto& m : re.globalMatch(QString::fromUtf8(html))) out << m.captured(1);
    return out;
}

bool External(const QUrl& url) {
    return url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto";
}
}  // namespace

// Every page of the manual's sources is in the compiled collection, and
// every link and picture of every page lands on a file of the collection
// (and on an anchor that page defines).
TEST_F(HelpTest, EveryLinkOfTheBuiltManualLandsInsideTheCollection) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    QHelpEngineCore engine(ProgramDir() + "/Quilvane.qhc");
    ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
    ASSERT_EQ(engine.registeredDocumentations(), QStringList{kNamespace});

    const QStringList pages = SourcePages();
    ASSERT_FALSE(pages.isEmpty());
    QStringList broken;
    int links = 0;
    for (const QString& page : pages) {
        const QUrl url = HelpWindow::PageUrl(page);
        const QByteArray html = engine.fileData(url);
        if (html.isEmpty()) {
            broken << page + ": not in the collection";
            continue;
        }
        for (const QString& link : Links(html)) {
            ++links;
            const QUrl target = url.resolved(QUrl(link));
            if (External(target))
                continue;
            if (target.scheme() != "qthelp" || target.host() != kNamespace) {
                broken << page + ": " + link + " leaves the collection";
                continue;
            }
            QUrl file = target;
            file.setFragment(QString());
            const QByteArray data = engine.fileData(file);
            if (data.isEmpty())
                broken << page + ": " + link + " names no file";
            else if (target.hasFragment() && !target.fragment().isEmpty() &&
                     target.path().endsWith(".html") && !Anchors(data).contains(target.fragment()))
                broken << page + ": " + link + " names no anchor";
        }
    }
    EXPECT_GT(links, 0);
    EXPECT_TRUE(broken.isEmpty()) << broken.join("\n").toStdString();
}

// Every help page the console names (its own, its tabs', the script
// editor's) and the start page are in the collection.
TEST_F(HelpTest, EveryPageTheConsoleNamesIsInTheCollection) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    Complete();
    QSet<QString> named{QString::fromLatin1(HelpWindow::kStartPage), window->whatsThis()};
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->whatsThis().endsWith(".html"))
            named.insert(w->whatsThis());
    // Every tab names a page of its own, so F1 over it opens that tab's page.
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->widget(i)->whatsThis().endsWith(".html"))
            << tabs->tabText(i).toStdString() << " names no help page";
    EXPECT_GE(named.size(), 9);  // start page, window, six tabs, the editor's reference
    QHelpEngineCore engine(ProgramDir() + "/Quilvane.qhc");
    ASSERT_TRUE(engine.setupData());
    for (const QString& page : named)
        EXPECT_TRUE(engine.findFile(HelpWindow::PageUrl(page)).isValid()) << page.toStdString();
}

// The collections that must show the pages: the one built with the
// program, none at all (created and the documentation registered), and one
// that still registers the documentation where the program used to be.
TEST_F(HelpTest, CollectionsThatShowThePages) {
    struct Case {
        const char* what;
        bool builtCollection;
        bool registersOldPlace;
    };
    const Case cases[] = {
        {"the built collection", true, false},
        {"no collection yet", false, false},
        {"registered where the program was", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(ProgramDir()).removeRecursively();
        QDir().mkpath(ProgramDir());
        CopyBuilt("qch", ProgramDir());
        if (c.builtCollection)
            CopyBuilt("qhc", ProgramDir());
        if (c.registersOldPlace) {
            QDir().mkpath(Dir("old"));
            CopyBuilt("qch", Dir("old"));
            QHelpEngineCore old(ProgramDir() + "/Quilvane.qhc");
            old.setReadOnly(false);
            ASSERT_TRUE(old.setupData());
            ASSERT_TRUE(old.registerDocumentation(Dir("old") + "/Quilvane.qch"));
            QDir(Dir("old")).removeRecursively();
        }
        log->Clear();
        HelpWindow* help = OpenHelp("OverlayText.html");
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(log->WaitFor(
            QString("Help File=%1/Quilvane.qch Cache=%1/Quilvane.qhc").arg(ProgramDir())));
        EXPECT_TRUE(QFileInfo::exists(ProgramDir() + "/Quilvane.qhc"));
        EXPECT_EQ(help->Browser()->source(), HelpWindow::PageUrl("OverlayText.html"));
        EXPECT_TRUE(help->Browser()->document()->toPlainText().contains("Overlay Text"));
        EXPECT_TRUE(WaitSelected(help, "OverlayText.html"));
        EXPECT_EQ(log->Count("Help engine"), 0) << log->Texts().join("\n").toStdString();
        help->close();
        ASSERT_TRUE(WaitUntil([&] { return window->Help() == nullptr; }));
    }
}

// Damaged or missing files: a warning with the reason, the window opens
// all the same, shows nothing, and the damaged file is left as it was.
TEST_F(HelpTest, DamagedFilesAreReportedAndTheWindowStillOpens) {
    enum class File { Built, Garbage, Missing };
    struct Case {
        const char* what;
        File qch;
        File qhc;
        QString warning;
    };
    const Case cases[] = {
        {"garbage collection", File::Built, File::Garbage, "Help engine setup failed: "},
        {"garbage documentation", File::Garbage, File::Built,
         "Help documentation missing or damaged: "},
        {"garbage documentation, no collection", File::Garbage, File::Missing,
         "Help documentation missing or damaged: "},
        {"no files at all", File::Missing, File::Missing,
         "Help documentation missing or damaged: "},
    };
    const QByteArray garbage = "this is no help file\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(ProgramDir()).removeRecursively();
        QDir().mkpath(ProgramDir());
        for (auto [file, suffix] : {std::pair{c.qch, "qch"}, std::pair{c.qhc, "qhc"}}) {
            if (file == File::Built)
                CopyBuilt(suffix, ProgramDir());
            if (file == File::Garbage) {
                QFile f(ProgramDir() + "/Quilvane." + suffix);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(garbage);
            }
        }
        log->Clear();
        HelpWindow* help = OpenHelp("VideoControl.html");
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_TRUE(log->WaitFor(c.warning));
        EXPECT_TRUE(log->Lines().filter("WARN|").filter(c.warning).size() == 1)
            << log->Lines().join("\n").toStdString();
        EXPECT_FALSE(help->Browser()->source().isValid());
        for (auto [file, suffix] : {std::pair{c.qch, "qch"}, std::pair{c.qhc, "qhc"}}) {
            if (file != File::Garbage)
                continue;
            QFile f(ProgramDir() + "/Quilvane." + suffix);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), garbage) << suffix;
        }
        help->close();
        ASSERT_TRUE(WaitUntil([&] { return window->Help() == nullptr; }));
    }
}

// A program folder that cannot be written: the collection goes to the
// user's data folder (a copy of the program's), the pages show, nothing is
// written beside the program. When the program then moves, the copy is
// registered again with the documentation's new place.
TEST_F(HelpTest, ReadOnlyProgramFolderKeepsTheCollectionInTheDataFolder) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    if (!LockFolder(ProgramDir()))
        GTEST_SKIP() << "no way to make a folder unwritable here";
    const QStringList before = QDir(ProgramDir()).entryList(QDir::AllEntries | QDir::Hidden);
    const QString dataCollection = DataDir() + "/Quilvane.qhc";

    HelpWindow* help = OpenHelp("ScriptEditor.html");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Files().collection, dataCollection);
    EXPECT_EQ(help->Files().documentation, ProgramDir() + "/Quilvane.qch");
    EXPECT_TRUE(QFileInfo::exists(dataCollection));
    EXPECT_TRUE(help->Browser()->document()->toPlainText().contains("Script Editor"));
    EXPECT_TRUE(WaitSelected(help, "ScriptEditor.html"));
    EXPECT_EQ(log->Count("Help engine"), 0) << log->Texts().join("\n").toStdString();
    help->close();
    ASSERT_TRUE(WaitUntil([&] { return window->Help() == nullptr; }));
    EXPECT_EQ(QDir(ProgramDir()).entryList(QDir::AllEntries | QDir::Hidden), before);

    // The program moves (and its folder is again unwritable).
    const QString moved = Dir("moved");
    QDir().mkpath(moved);
    CopyBuilt("qch", moved);
    ASSERT_TRUE(LockFolder(moved));
    app::applicationDir = moved;
    log->Clear();
    help = OpenHelp("ScreenSetup.html");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Files().collection, dataCollection);
    EXPECT_TRUE(log->WaitFor("Help documentation moved from"));
    EXPECT_TRUE(help->Browser()->document()->toPlainText().contains("Screen Setup"));
    QHelpEngineCore check(dataCollection);
    ASSERT_TRUE(check.setupData());
    EXPECT_EQ(QFileInfo(check.documentationFileName(kNamespace)).absoluteFilePath(),
              moved + "/Quilvane.qch");
}
