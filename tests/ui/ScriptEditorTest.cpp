// The Script Editor tab in a real console on the offscreen platform, with
// real files in a private scripts folder and a real system engine: its
// controls, every button with the message boxes it opens (answered by an
// operator stand-in), the pick dialog, the settings, and pictures of the tab.

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <optional>

#include "ConsoleStyle.h"
#include "UiFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/MessageBox.h"
#include "script/ScriptLoader.h"
#include "script/ScriptThread.h"
#include "ui/AppFont.h"
#include "ui/CodeEditor.h"
#include "ui/PickDialog.h"
#include "ui/ScriptEditorTab.h"
#include "ui/ScriptHighlighter.h"

namespace {
// One recorded message box. Equality compares only title and text, so expected lists can leave the
// icon at NoIcon. The one test that cares about the icon checks it on its own.
struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool operator==(const Box& o) const { return title == o.title && text == o.text; }
};
// Lets googletest print a Box in failure messages as "[title] text".
void PrintTo(const Box& b, std::ostream* os) {
    *os << "[" << b.title.toStdString() << "] " << b.text.toStdString();
}

// Stands in for the operator: while an action runs, every message box it
// opens is recorded and answered with the next of `answers` (the default
// button once they run out); any other modal dialog goes to `dialog`, which
// fills it in, or it is cancelled.
class Operator {
  public:
    QList<Box> Run(const std::function<void()>& action,
                   QList<QMessageBox::StandardButton> answers = {},
                   std::function<void(QDialog*)> dialog = {}) {
        // The variable is set to "0" for the run, so message boxes are really shown and can be
        // answered here. The scope guard puts the earlier value back, even when an assertion
        // inside the action returns early.
        const QByteArray saved = qgetenv("QUILVANE_NONINTERACTIVE");
        qputenv("QUILVANE_NONINTERACTIVE", "0");
        const auto restore = qScopeGuard([&] { qputenv("QUILVANE_NONINTERACTIVE", saved); });
        QList<Box> boxes;
        // The 5 ms timer runs inside whatever modal loop the action opens, because action() does
        // not return until its dialogs close. The timer stops when it leaves scope at the return.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes.append({box->windowTitle(), box->text(), box->icon()});
                // While answers remain, the box's button for the next answer is clicked, so each
                // answer must name a button that box has. After that, the box's default button is
                // used.
                QAbstractButton* b =
                    answers.isEmpty() ? box->defaultButton() : box->button(answers.takeFirst());
                b->click();
            } else if (auto* d = qobject_cast<QDialog*>(modal)) {
                // Any other modal dialog is handed to `dialog` first. If it is still visible
                // afterwards, because no filler was given or the filler left it open, it is
                // rejected so the action can go on.
                if (dialog)
                    dialog(d);
                if (d->isVisible())
                    d->reject();
            }
        });
        poll.start();
        action();
        return boxes;
    }
};

// First-column texts of every row, top to bottom.
QStringList Rows(const QTableWidget* table) {
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) rows << table->item(r, 0)->text();
    return rows;
}

// An absent or unreadable file reads as "<missing>", so a content check fails visibly instead of
// matching empty data.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opening in write-only mode truncates the file. A failed open fails the test and shows the path.
void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// A double-click on the row's first cell, as the mouse delivers it.
void DoubleClickRow(QTableWidget* table, int row) {
    // The centre of the row's first cell in viewport coordinates. Press, release, double-click and
    // release are sent in the order a real double-click produces. The left button is reported as
    // held only on the press and double-click events.
    const QPoint at = table->visualItemRect(table->item(row, 0)).center();
    QWidget* viewport = table->viewport();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

const QString kChanged = "Script Editor Changed";
// The unsaved-changes question with `what` filled in, e.g. "close the application".
QString ChangedText(const char* what) {
    return QString(
               "The script in the editor has been changed and not saved.\n\nAre you sure you "
               "want to %1?")
        .arg(what);
}
}  // namespace

class ScriptEditor : public UiTest {
  protected:
    // The three extension lists are saved and replaced, so only TXT files are scripts, MP4 and MKV
    // are videos and PNG are images. TearDown restores them by the same indexes. The three files
    // exist before the console completes, so its first listing already sees them.
    void SetUp() override {
        UiTest::SetUp();
        savedExtensions = {app::scriptExtensions, app::videoExtensions, app::imageExtensions};
        app::scriptExtensions = {"TXT"};
        app::videoExtensions = {"MP4", "MKV"};
        app::imageExtensions = {"PNG"};
        Write(Script("Show.TXT"), "PLAY intro.mp4\nEXIT\n");
        Write(Script("lower.txt"), "# uploaded\nWAIT NETWORK 99\nEXIT\n");
        Write(Script("notes.doc"), "no script");
        // Defaults of the settings the tab reads, whatever an earlier test left.
        app::EditConfig([](AppSettings& c) {
            c.saveWarning = true;
            c.deleteWarning = true;
            c.recycleBin = true;
        });
        // BeforeComplete comes before Complete, so a subclass can install what must already be in
        // force when the interface is built.
        BeforeComplete();
        Complete();
        tab = window->findChild<tabScriptEditor*>();
        ASSERT_NE(tab, nullptr);
        editor = tab->Editor();
        list = tab->findChild<QTableWidget*>("ScriptList");
        name = tab->findChild<QLineEdit*>("ScriptName");
        save = tab->findChild<QPushButton*>("SaveScript");
    }
    // The global engine pointer is cleared before the engine is stopped and disposed, so nothing
    // reaches it through the global during shutdown. The base teardown comes last.
    void TearDown() override {
        if (engine) {
            app::scriptThread = nullptr;
            engine->Stop(5000);
            SystemThread::Dispose(engine);
        }
        app::scriptExtensions = savedExtensions[0];
        app::videoExtensions = savedExtensions[1];
        app::imageExtensions = savedExtensions[2];
        UiTest::TearDown();
    }
    virtual void BeforeComplete() {}
    QString Script(const QString& file) const { return Dir("Script/" + file); }
    // Hidden files are included, so a temporary file left behind by a save would show up. Names
    // are sorted.
    QStringList Files() const {
        return QDir(Dir("Script")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // A system engine named "Script" with number 0 is started and published as app::scriptThread,
    // the engine that Test and Run use. TearDown disposes of it.
    ScriptThread* StartEngine() {
        engine = new ScriptThread("Script", 0);
        EXPECT_TRUE(engine->Start());
        app::scriptThread = engine;
        return engine;
    }
    void Select(const QString& script) {
        // The exact name must match exactly one row, otherwise the test stops here.
        const QList<QTableWidgetItem*> items = list->findItems(script, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << script.toStdString();
        list->setCurrentItem(items.first());
    }
    // Types `text` into an empty editor, as unsaved changes.
    void Type(const QString& text) {
        // Replacing the whole text must raise the change counter, which is what makes the text
        // count as unsaved.
        editor->setPlainText(text);
        ASSERT_GT(tab->ChangeCount(), 0);
    }
    QList<Box> Click(const char* button, QList<QMessageBox::StandardButton> answers = {},
                     std::function<void(QDialog*)> dialog = {}) {
        // The click runs under the Operator, so every box it opens comes back in the order shown.
        auto* b = tab->findChild<QPushButton*>(button);
        EXPECT_NE(b, nullptr) << button;
        return op.Run([b] { b->click(); }, answers, dialog);
    }
    // Renames the selected script to `to` through the dialog, which shows
    // the current name first.
    QList<Box> Rename(const QString& to) {
        // The current row's name is taken before the click. The filler records the dialog's preset
        // text, enters `to` and accepts, and the preset must equal that name.
        const QString current = list->item(list->currentRow(), 0)->text();
        QString preset;
        const QList<Box> boxes = Click("RenameScript", {}, [&](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), "Rename Script");
            EXPECT_EQ(input->labelText(), "Enter New Script Name");
            preset = input->textValue();
            input->setTextValue(to);
            input->accept();
        });
        EXPECT_EQ(preset, current);
        return boxes;
    }

    QList<QStringList> savedExtensions;
    Operator op;
    ScriptThread* engine = nullptr;
    tabScriptEditor* tab = nullptr;
    QPlainCodeEdit* editor = nullptr;
    QTableWidget* list = nullptr;
    QLineEdit* name = nullptr;
    QPushButton* save = nullptr;
};

TEST_F(ScriptEditor, HasItsControlsAndListsTheScriptsFolder) {
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    // The Script Editor is the tab at index 3.
    EXPECT_EQ(tabs->widget(3), tab);
    EXPECT_EQ(tabs->tabText(3), "Script Editor");
    EXPECT_EQ(tab->windowTitle(), "Script Editor");
    EXPECT_EQ(tab->whatsThis(), "ScriptEditor.html");
    EXPECT_EQ(editor->objectName(), "ScriptEditor");
    EXPECT_EQ(editor->whatsThis(), "CommandReference.html");
    EXPECT_TRUE(editor->property("customFont").toBool());
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(editor->tabChangesFocus());
    EXPECT_NE(tab->Highlighter(), nullptr);
    const std::pair<const char*, const char*> buttons[] = {
        {"SaveScript", "&Save Script"},
        {"TestScript", "&Test Script"},
        {"RefreshScript", "Refresh Script List"},
        {"EditScript", "Edit Selected Script"},
        {"RunScript", "Run Selected Script"},
        {"RenameScript", "Rename Selected Script"},
        {"DeleteScript", "Delete Selected Script"},
        {"PickVideo", "Insert &Video File Name"},
        {"PickImage", "Insert &Image File Name"},
        {"PickScript", "Insert Sc&ript File Name"},
        {"SetFont", "Set Editor Font"},
        {"NewScript", "Create New Script"},
    };
    for (const auto& [object, text] : buttons) {
        auto* b = tab->findChild<QPushButton*>(object);
        ASSERT_NE(b, nullptr) << object;
        EXPECT_EQ(b->text(), text);
    }
    auto* label = tab->findChild<QLabel*>("l_ScriptName");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Script &Name");
    EXPECT_EQ(label->buddy(), name);
    auto* group = tab->findChild<QGroupBox*>("ActivateGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Double Click");
    auto* radios = tab->findChild<QButtonGroup*>("ActionGroup");
    ASSERT_NE(radios, nullptr);
    EXPECT_TRUE(radios->exclusive());
    const std::pair<const char*, const char*> radioTexts[] = {
        {"RadioEdit", "Edit Selected Script"},
        {"RadioRun", "Run Selected Script"},
        {"RadioRename", "Rename Selected Script"},
        {"RadioDelete", "Delete Selected Script"}};
    // Radio ids 0 to 3 map to Edit, Run, Rename and Delete, and Edit (id 0) is checked at start.
    for (int id = 0; id < 4; ++id) {
        auto* r = tab->findChild<QRadioButton*>(radioTexts[id].first);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->text(), radioTexts[id].second);
        EXPECT_EQ(radios->id(r), id);
    }
    EXPECT_EQ(radios->checkedId(), 0);
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c) headers << list->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Script Name", "Script Size", "Script Timestamp"}));
    EXPECT_EQ(list->horizontalHeader()->minimumSectionSize(), 140);
    EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    // Sorted case-sensitively, suffix dropped, whatever its case; other files left out.
    EXPECT_EQ(Rows(list), QStringList({"Show", "lower"}));
    // The size cell is the byte count in the system locale. The timestamp is the file's
    // modification time in UTC, in the locale's short format.
    EXPECT_EQ(list->item(0, 1)->text(),
              QLocale::system().toString(QFileInfo(Script("Show.TXT")).size()));
    EXPECT_EQ(list->item(0, 2)->text(),
              QLocale::system().toString(QFileInfo(Script("Show.TXT")).lastModified().toUTC(),
                                         QLocale::ShortFormat));
    EXPECT_EQ(tab->ChangeCount(), 0);
    EXPECT_FALSE(save->isEnabled());
}

// Every text change counts; the counter enables Save, and the console's
// Exit asks through it.
TEST_F(ScriptEditor, ChangesEnableSaveAndMakeExitAsk) {
    QCoreApplication::processEvents();  // the highlighter's first pass changes nothing
    EXPECT_EQ(tab->ChangeCount(), 0);
    // Each insert counts as one change, so two single characters give 2. The processEvents after
    // them shows that re-highlighting adds none.
    editor->insertPlainText("P");
    editor->insertPlainText("L");
    EXPECT_EQ(tab->ChangeCount(), 2);
    EXPECT_TRUE(save->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->ChangeCount(), 2);
    // With unsaved text, Exit asks first. The default answer leaves quitCount at 0, while Yes lets
    // the quit action run once.
    const QList<Box> boxes = op.Run([&] { window->findChild<QAction*>("actionExit")->trigger(); });
    EXPECT_EQ(boxes, QList<Box>({{kChanged, ChangedText("close the application")}}));
    EXPECT_EQ(quitCount, 0);
    const QList<Box> yes =
        op.Run([&] { window->findChild<QAction*>("actionExit")->trigger(); }, {QMessageBox::Yes});
    EXPECT_EQ(yes.size(), 1);
    EXPECT_EQ(quitCount, 1);
}

TEST_F(ScriptEditor, SaveWritesCompactedLinesWholeAndResetsTheEditor) {
    // Saving trims every line, drops leading and trailing blank lines, shrinks a run of blank
    // lines to one and ends with a newline, so this text becomes "PLAY a\n\nSTOP\n". The name "
    // my:show. " is trimmed, its ':' becomes '-' and its trailing dot is dropped, giving
    // my-show.TXT.
    Type("\n\n  PLAY a  \n\n\n\nSTOP\n");
    name->setText("  my:show. ");
    EXPECT_TRUE(Click("SaveScript").isEmpty());
    EXPECT_EQ(Read(Script("my-show.TXT")), "PLAY a\n\nSTOP\n");
    EXPECT_EQ(editor->toPlainText(), "PLAY a\n\nSTOP\n");
    EXPECT_EQ(name->text(), "my-show");
    EXPECT_EQ(Rows(list), QStringList({"Show", "lower", "my-show"}));
    EXPECT_EQ(tab->ChangeCount(), 0);
    EXPECT_FALSE(save->isEnabled());
    // No temporary file stays behind.
    EXPECT_EQ(Files(), QStringList({"Show.TXT", "lower.txt", "my-show.TXT", "notes.doc"}));
}

TEST_F(ScriptEditor, SaveReportsEmptyNamesAndEditorsAndAsksBeforeOverwriting) {
    // Contents of Show.TXT before the rows, expected back after every row that must not write.
    const QByteArray show = Read(Script("Show.TXT"));
    const QString emptyEditor = "The script editor is empty!";
    const struct {
        QString text;
        QString name;
        QList<QMessageBox::StandardButton> answers;
        QList<Box> boxes;
        QByteArray showAfter;
    } rows[] = {
        {"PLAY a",
         " ... ",
         {},
         {{"Empty Script Name",
           "The script name is empty. Please enter a name to save the script."}},
         show},
        {"  \n\t\n ", "Show", {}, {{"Empty Script Editor", emptyEditor}}, show},
        {"PLAY b",
         "Show",
         {QMessageBox::No},
         {{"Save Existing Script",
           "Are you sure you want to overwrite the existing script?\n\nShow"}},
         show},
        {"PLAY c",
         "Show",
         {QMessageBox::Yes},
         {{"Save Existing Script",
           "Are you sure you want to overwrite the existing script?\n\nShow"}},
         "PLAY c\n"},
    };
    // Each row types fresh text and a name, and compares the boxes and Show.TXT. A name of only
    // dots and spaces counts as empty, and whitespace-only text as an empty editor. An existing
    // name asks before overwriting: No keeps the file, and Yes writes "PLAY c" with the added
    // newline.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        Type(row.text);
        name->setText(row.name);
        EXPECT_EQ(Click("SaveScript", row.answers), row.boxes);
        EXPECT_EQ(Read(Script("Show.TXT")), row.showAfter);
    }
    // Without the warning setting the file is replaced at once.
    app::EditConfig([](AppSettings& c) { c.saveWarning = false; });
    // With the warning off, an existing name is overwritten with no box.
    Type("PLAY d");
    name->setText("Show");
    EXPECT_TRUE(Click("SaveScript").isEmpty());
    EXPECT_EQ(Read(Script("Show.TXT")), "PLAY d\n");
    // A script whose suffix is lower case is saved over, not beside.
    Type("SLEEP 1");
    // The name "lower" matches lower.txt regardless of case, so the existing file is written and
    // no lower.TXT is created beside it.
    name->setText("lower");
    EXPECT_TRUE(Click("SaveScript").isEmpty());
    EXPECT_EQ(Read(Script("lower.txt")), "SLEEP 1\n");
    EXPECT_FALSE(QFile::exists(Script("lower.TXT")));
}

// A save that cannot complete reports the error and leaves what was there:
// here the script's name is taken by a folder.
TEST_F(ScriptEditor, FailedSaveReportsAndLeavesTheOldContents) {
    // A folder named Taken.TXT sits where the script would go, so the write cannot replace it. The
    // warning names the full path, the folder's content and the file list stay as they were, and
    // no temporary file remains.
    ASSERT_TRUE(QDir().mkpath(Script("Taken.TXT")));
    Write(Script("Taken.TXT/inside"), "kept");
    app::EditConfig([](AppSettings& c) { c.saveWarning = false; });
    Type("PLAY a");
    name->setText("Taken");
    const QList<Box> boxes = Click("SaveScript");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Save Script Error");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].text.startsWith("Save Error: ")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith("\n\n" + Script("Taken.TXT")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(Read(Script("Taken.TXT/inside")), "kept");
    EXPECT_EQ(Files(), QStringList({"Show.TXT", "lower.txt", "notes.doc"}));
    EXPECT_EQ(editor->toPlainText(), "PLAY a");  // the editor keeps the text
    EXPECT_GT(tab->ChangeCount(), 0);
}

TEST_F(ScriptEditor, NewAndEditAskBeforeDiscardingChanges) {
    // Edit loads the selected row, so Show is chosen before the loop.
    Select("Show");
    const struct {
        const char* button;
        const char* what;
    } rows[] = {{"NewScript", "create a new script"}, {"EditScript", "edit the selected script"}};
    // New and Edit both ask the same question, each naming its own action. No leaves the editor
    // text, the name and the enabled Save as they were.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        Type("UNSAVED");
        name->setText("draft");
        EXPECT_EQ(Click(row.button, {QMessageBox::No}),
                  QList<Box>({{kChanged, ChangedText(row.what)}}));
        EXPECT_EQ(editor->toPlainText(), "UNSAVED");
        EXPECT_EQ(name->text(), "draft");
        EXPECT_TRUE(save->isEnabled());
    }
    // Yes to New clears the text and name and resets the counter. Yes to Edit then loads the
    // selected Show with its name.
    EXPECT_EQ(Click("NewScript", {QMessageBox::Yes}).size(), 1);
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(tab->ChangeCount(), 0);
    EXPECT_FALSE(save->isEnabled());
    Type("UNSAVED");
    EXPECT_EQ(Click("EditScript", {QMessageBox::Yes}).size(), 1);
    EXPECT_EQ(editor->toPlainText(), "PLAY intro.mp4\nEXIT\n");
    EXPECT_EQ(name->text(), "Show");
    EXPECT_EQ(tab->ChangeCount(), 0);
    // Without changes nothing is asked.
    Select("lower");
    // With no unsaved changes, Edit loads lower at once and asks nothing.
    EXPECT_TRUE(Click("EditScript").isEmpty());
    EXPECT_EQ(editor->toPlainText(), "# uploaded\nWAIT NETWORK 99\nEXIT\n");
    EXPECT_EQ(name->text(), "lower");
}

TEST_F(ScriptEditor, EditDropsAByteOrderMarkAndReportsAFileThatWentAway) {
    // The file starts with a UTF-8 byte order mark and uses CR LF line ends. The editor receives
    // it without the mark and with plain LF.
    Write(Script("Bom.TXT"), "\xEF\xBB\xBFPLAY a\r\nSTOP\r\n");
    Click("RefreshScript");
    Select("Bom");
    EXPECT_TRUE(Click("EditScript").isEmpty());
    EXPECT_EQ(editor->toPlainText(), "PLAY a\nSTOP\n");
    Type("KEEP");
    // Show.TXT disappears after the list was filled, so its row is still there. The change
    // question comes first and is answered Yes, then the load error follows, and the editor keeps
    // its unsaved text.
    ASSERT_TRUE(QFile::remove(Script("Show.TXT")));
    Select("Show");
    const QList<Box> boxes = Click("EditScript", {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].title, "Load Script Error");
    EXPECT_EQ(boxes[1].text.left(12), "Load Error: ");
    EXPECT_TRUE(boxes[1].text.endsWith("\n\n" + Script("Show.TXT")));
    EXPECT_EQ(editor->toPlainText(), "KEEP");
    EXPECT_GT(tab->ChangeCount(), 0);
    // Larger than any script the engine would load: refused, editor kept.
    Write(Script("Big.TXT"), QByteArray(scriptload::kMaxScriptBytes + 1, 'x'));
    Click("RefreshScript");
    Select("Big");
    EXPECT_EQ(
        Click("EditScript", {QMessageBox::Yes}),
        QList<Box>({{kChanged, ChangedText("edit the selected script")},
                    {"Load Script Error", "Load Error: File too large\n\n" + Script("Big.TXT")}}));
    EXPECT_EQ(editor->toPlainText(), "KEEP");
}

TEST_F(ScriptEditor, RenameChecksTheNewNameAndMovesTheFile) {
    Select("Show");
    const struct {
        QString to;
        QList<Box> boxes;
        QStringList files;
    } rows[] = {
        {"Show",
         {{"Script Name Unchanged", "The new name is the same the existing name."}},
         {"Show.TXT", "lower.txt", "notes.doc"}},
        {" ... ",
         {{"Invalid Script Name", "The specified name is empty or invalid."}},
         {"Show.TXT", "lower.txt", "notes.doc"}},
        {"lower",
         {{"Duplicate Script Name", "A script with the specified name already exists."}},
         {"Show.TXT", "lower.txt", "notes.doc"}},
        {"Finale/2", {}, {"Finale-2.TXT", "lower.txt", "notes.doc"}},
    };
    // Each row renames the still-selected Show. The same name, a name empty after cleanup, and a
    // taken name are refused with their boxes and leave the files alone. "Finale/2" has its '/'
    // turned into '-', and the file moves with its contents.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.to.toStdString());
        EXPECT_EQ(Rename(row.to), row.boxes);
        EXPECT_EQ(Files(), row.files);
    }
    EXPECT_EQ(Read(Script("Finale-2.TXT")), "PLAY intro.mp4\nEXIT\n");
    EXPECT_EQ(Read(Script("lower.txt")), "# uploaded\nWAIT NETWORK 99\nEXIT\n");
    EXPECT_EQ(Rows(list), QStringList({"Finale-2", "lower"}));
    // Only the case changes: the same file under its new name, suffix made exact.
    Select("lower");
    // "lower" to "Lower" differs only in case, which is not treated as a duplicate. The same file
    // is renamed to Lower.TXT, with the suffix in its configured case.
    EXPECT_TRUE(Rename("Lower").isEmpty());
    EXPECT_EQ(Files(), QStringList({"Finale-2.TXT", "Lower.TXT", "notes.doc"}));
    // Cancelled: nothing happens.
    Select("Lower");
    // The filler rejects the input dialog itself, so the rename ends with no box and no change.
    EXPECT_TRUE(Click("RenameScript", {}, [](QDialog* d) { d->reject(); }).isEmpty());
    EXPECT_EQ(Files(), QStringList({"Finale-2.TXT", "Lower.TXT", "notes.doc"}));
}

TEST_F(ScriptEditor, DeleteAsksAndRemovesOrTrashesTheFile) {
    const QString confirmShow = "Are you sure you want to delete the selected script?\n\nShow";
    Select("Show");
    // The confirmation names the script. Answered No, it leaves Show.TXT in place.
    EXPECT_EQ(Click("DeleteScript", {QMessageBox::No}),
              QList<Box>({{"Confirm Script Delete", confirmShow}}));
    EXPECT_TRUE(QFile::exists(Script("Show.TXT")));
    // To the trash of a home and data folder of the test's own (on the
    // scripts folder's file system, so the home trash is the one used).
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        if (savedData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    });
    // HOME and XDG_DATA_HOME point at folders under the test's directory, and the scope guard
    // restores both, unsetting XDG_DATA_HOME if it was empty. A confirmed delete then moves the
    // file into data/Trash/files with its contents.
    ASSERT_TRUE(QDir().mkpath(Dir("home")));
    qputenv("HOME", Dir("home").toUtf8());
    qputenv("XDG_DATA_HOME", Dir("data").toUtf8());
    Select("Show");  // the list was refilled
    EXPECT_EQ(Click("DeleteScript", {QMessageBox::Yes}).size(), 1);
    EXPECT_FALSE(QFile::exists(Script("Show.TXT")));
    EXPECT_EQ(Read(Dir("data/Trash/files/Show.TXT")), "PLAY intro.mp4\nEXIT\n");
    EXPECT_EQ(Rows(list), QStringList({"lower"}));
    // Permanently, without a question; the file of any suffix case.
    app::EditConfig([](AppSettings& c) {
        c.deleteWarning = false;
        c.recycleBin = false;
    });
    // With both settings off, the delete asks nothing and removes lower.txt outright. The list
    // ends empty, and notes.doc, never a script, stays.
    Select("lower");
    EXPECT_TRUE(Click("DeleteScript").isEmpty());
    EXPECT_EQ(Files(), QStringList({"notes.doc"}));
    EXPECT_EQ(Rows(list), QStringList());
    // Nothing selected: nothing happens.
    EXPECT_TRUE(Click("DeleteScript").isEmpty());
}

// Test runs the editor's lines on the system engine with error pop-ups,
// numbered as the editor shows them; Run starts the selected file.
TEST_F(ScriptEditor, TestAndRunStartTheSystemEngine) {
    // An empty or whitespace-only editor is reported before the engine is looked at, which is why
    // no engine has been started yet.
    EXPECT_EQ(Click("TestScript"),
              QList<Box>({{"Empty Script Editor", "The script editor is empty!"}}));
    Type("\n   \n");
    EXPECT_EQ(Click("TestScript"),
              QList<Box>({{"Empty Script Editor", "The script editor is empty!"}}));
    ScriptThread* system = StartEngine();
    Type("# check\n\nVAR\nWAIT NETWORK 99\nEXIT\n");
    EXPECT_TRUE(Click("TestScript").isEmpty());
    // The engine's error pop-up comes later; without an operator it is
    // answered at once.
    EXPECT_TRUE(log->WaitFor("SCRIPT ERROR=Missing variable name SCRIPT=*ScriptEditor* LINE=3"));
    // LastMessageBoxTitle and LastMessageBoxText hold the box the engine showed, answered at once
    // because no Operator is polling.
    EXPECT_TRUE(WaitUntil([] { return LastMessageBoxTitle() == "Script Error Detected"; }));
    EXPECT_EQ(LastMessageBoxText(), "Script Error on Line 3\n\nMissing variable name");
    EXPECT_TRUE(log->WaitFor("Script starting: *ScriptEditor*"));
    EXPECT_TRUE(WaitUntil([&] {
        const ScriptThread::Activity a = system->CurrentScript();
        return a.name == "*ScriptEditor*" && a.statements == 2;
    })) << log->Lines().join("\n").toStdString();
    EXPECT_EQ(Files(), QStringList({"Show.TXT", "lower.txt", "notes.doc"}));  // nothing saved
    EXPECT_GT(tab->ChangeCount(), 0);

    Select("lower");  // its file is lower.txt
    // Run starts the file under its script name "lower". Its comment line is not a statement,
    // which leaves 2.
    EXPECT_TRUE(Click("RunScript").isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return system->CurrentScript().name == "lower"; }));
    EXPECT_TRUE(log->WaitFor("Script starting: lower"));
    EXPECT_EQ(system->CurrentScript().statements, 2);
    system->StopScript();
}

TEST_F(ScriptEditor, TestAndRunReportAStoppedEngine) {
    Type("SLEEP 1");
    // No engine was started, so both buttons report that the system engine is not running. With no
    // row selected, Run then shows nothing.
    EXPECT_EQ(Click("TestScript"),
              QList<Box>({{"Test Script Error", "The system script engine is not running."}}));
    Select("Show");
    EXPECT_EQ(Click("RunScript"),
              QList<Box>({{"Run Script Error", "The system script engine is not running."}}));
    list->setCurrentCell(-1, -1);
    EXPECT_TRUE(Click("RunScript").isEmpty());  // nothing selected
}

TEST_F(ScriptEditor, DoubleClickDoesWhatTheRadioButtonSays) {
    ScriptThread* system = StartEngine();
    // Row 1 is "lower" and row 0 is "Show". Run starts lower and Edit loads Show. Delete asks its
    // confirmation, answered No. Rename opens an input dialog, which the filler only inspects and
    // the Operator then rejects.
    tab->findChild<QRadioButton*>("RadioRun")->setChecked(true);
    EXPECT_TRUE(op.Run([&] { DoubleClickRow(list, 1); }).isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return system->CurrentScript().name == "lower"; }));
    system->StopScript();
    tab->findChild<QRadioButton*>("RadioEdit")->setChecked(true);
    EXPECT_TRUE(op.Run([&] { DoubleClickRow(list, 0); }).isEmpty());
    EXPECT_EQ(name->text(), "Show");
    tab->findChild<QRadioButton*>("RadioDelete")->setChecked(true);
    EXPECT_EQ(op.Run([&] { DoubleClickRow(list, 0); }, {QMessageBox::No}).size(), 1);
    EXPECT_EQ(LastMessageBoxTitle(), "Confirm Script Delete");
    tab->findChild<QRadioButton*>("RadioRename")->setChecked(true);
    bool renameAsked = false;
    op.Run([&] { DoubleClickRow(list, 0); }, {},
           [&](QDialog* d) { renameAsked = qobject_cast<QInputDialog*>(d) != nullptr; });
    EXPECT_TRUE(renameAsked);
}

TEST_F(ScriptEditor, PickDialogsListTheFoldersAndInsertTheChosenName) {
    // Only files with a configured extension are listed, in any case, sorted so "a clip.MKV" comes
    // first. readme is left out, and the script picker shows names without their suffix.
    Write(Dir("Video/b.mp4"), "");
    Write(Dir("Video/a clip.MKV"), "");
    Write(Dir("Video/readme"), "");
    Write(Dir("Image/logo.png"), "");
    const struct {
        const char* button;
        const char* title;
        const char* group;
        QStringList items;
    } rows[] = {
        {"PickVideo", "Select Video File", "Video Files", {"a clip.MKV", "b.mp4"}},
        {"PickImage", "Select Image File", "Image Files", {"logo.png"}},
        {"PickScript", "Script Script Name", "Script Files", {"Show", "lower"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        Type("PLAY");
        editor->moveCursor(QTextCursor::End);
        QStringList items;
        Click(row.button, {}, [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), row.title);
            // Each pick dialog is 838 by 604, its list at least 800 by 500. Choosing row 0 and OK
            // inserts the name in quotes.
            EXPECT_EQ(d->size(), QSize(838, 604));
            EXPECT_EQ(d->findChild<QGroupBox*>()->title(), row.group);
            auto* files = d->findChild<QListWidget*>("FileList");
            ASSERT_NE(files, nullptr);
            EXPECT_GE(files->width(), 800);
            EXPECT_GE(files->height(), 500);
            for (int i = 0; i < files->count(); ++i) items << files->item(i)->text();
            files->setCurrentRow(0);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_EQ(items, row.items);
        // "PLAY" ends without white space, so a space comes first: PLAY "a clip.MKV" followed by
        // one space.
        EXPECT_EQ(editor->toPlainText(), "PLAY \"" + row.items.first() + "\" ");
    }
    // After white space, or at the start, no space is put first; a
    // double-click accepts; Cancel inserts nothing.
    Type("PLAY ");
    editor->moveCursor(QTextCursor::End);
    // The text already ends in a space, so none is added. The double-click on row 1 accepts b.mp4
    // with no OK press.
    Click("PickVideo", {}, [](QDialog* d) {
        auto* files = d->findChild<QListWidget*>("FileList");
        files->setCurrentRow(1);
        emit files->itemDoubleClicked(files->item(1));
    });
    EXPECT_EQ(editor->toPlainText(), "PLAY \"b.mp4\" ");
    Type("");
    Click("PickVideo", {}, [](QDialog* d) {
        d->findChild<QListWidget*>("FileList")->setCurrentRow(0);
        d->reject();
    });
    EXPECT_EQ(editor->toPlainText(), "");
    // At the start of an empty editor no space is put before the name.
    tab->InsertName("x.png");
    EXPECT_EQ(editor->toPlainText(), "\"x.png\" ");
}

TEST_F(ScriptEditor, SettingsAreReadAtStartAndWrittenAtExit) {
    // Defaults after Complete().
    EXPECT_EQ(tab->EditorFont().family(), "Consolas");
    EXPECT_EQ(tab->EditorFont().pointSize(), 11);
    // The chosen font reaches the editor at once.
    QFont font("Noto Sans Mono", 14);
    tab->SetEditorFont(font);
    EXPECT_EQ(editor->font().pointSize(), 14);
    // The application font leaves the editor and its gutter alone.
    const int gutterSize = editor->Gutter()->font().pointSize();
    const QFont appFont = QApplication::font();
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(appFont); });
    // The application font goes to 21 points. The editor and its gutter keep their sizes, while
    // the tab's buttons take the new size.
    ApplyApplicationFont(QFont("DejaVu Sans", 21));
    EXPECT_EQ(editor->font().pointSize(), 14);
    EXPECT_EQ(editor->Gutter()->font().pointSize(), gutterSize);
    EXPECT_EQ(tab->findChild<QPushButton*>("SaveScript")->font().pointSize(), 21);
    tab->findChild<QRadioButton*>("RadioRename")->setChecked(true);
    // With no unsaved changes, Exit quits at once and writes the tab's settings: the checked radio
    // id 2 (Rename) and the font's string form.
    window->findChild<QAction*>("actionExit")->trigger();
    ASSERT_EQ(quitCount, 1);
    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("ScriptEditor/DoubleClick").toInt(), 2);
    EXPECT_EQ(ini.value("ScriptEditor/Font").toString(), font.toString());

    // A fresh tab reads them back; the editor keeps its font when the
    // application font changes.
    tabScriptEditor fresh;
    fresh.LoadTabSettings();
    EXPECT_EQ(fresh.EditorFont().toString(), font.toString());
    EXPECT_EQ(fresh.findChild<QButtonGroup*>("ActionGroup")->checkedId(), 2);
    // A missing font and a DoubleClick value of 9, which no radio has, fall back to Consolas and
    // the Edit button.
    settings->remove("ScriptEditor/Font");
    settings->setValue("ScriptEditor/DoubleClick", 9);  // no such button
    tabScriptEditor defaults;
    defaults.LoadTabSettings();
    EXPECT_EQ(defaults.EditorFont().family(), "Consolas");
    EXPECT_EQ(defaults.findChild<QButtonGroup*>("ActionGroup")->checkedId(), 0);
}

TEST_F(ScriptEditor, SetFontAppliesTheChosenFont) {
    QFont chosen("Noto Sans Mono", 17);
    bool native = true;
    Click("SetFont", {}, [&](QDialog* d) {
        auto* dialog = qobject_cast<QFontDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        // The font dialog must be Qt's own and not the native one, so it can be filled here. It
        // opens on the editor's current 11-point font.
        native = !dialog->testOption(QFontDialog::DontUseNativeDialog);
        EXPECT_EQ(dialog->currentFont().pointSize(), 11);
        dialog->setCurrentFont(chosen);
        dialog->accept();
    });
    EXPECT_FALSE(native);
    EXPECT_EQ(tab->EditorFont().pointSize(), 17);
    EXPECT_EQ(editor->font().pointSize(), 17);
}

// A change in the watched scripts folder reaches the list within the
// timer's refresh, with its log line.
TEST_F(ScriptEditor, FolderChangesRefreshTheList) {
    // A file written into the watched folder causes the log line with the folder's path and,
    // within 10000 ms, a new row. The watcher's signals are then blocked, so only the button can
    // refill, and Pump(50) gives any automatic refresh time to log.
    log->Clear();
    Write(Script("Added.TXT"), "EXIT\n");
    EXPECT_TRUE(log->WaitFor("INFO|Refreshing Script List: " + Dir("Script"), 10000));
    EXPECT_TRUE(WaitUntil([&] { return Rows(list).contains("Added"); }, 10000));
    // The button refills at once, without the log line.
    log->Clear();
    window->findChild<QFileSystemWatcher*>()->blockSignals(true);
    Write(Script("Pressed.TXT"), "EXIT\n");
    Click("RefreshScript");
    EXPECT_EQ(Rows(list), QStringList({"Added", "Pressed", "Show", "lower"}));
    log->Pump(50);
    EXPECT_EQ(log->Count("Refreshing Script List"), 0);
}

// Pictures of the tab in the shown console and of its dialogs, styled as the
// program styles them, kept under the build tree (artifacts/) for a person
// to look at. Every button and label shows its whole text.
// The console as the program styles it: the style sheet is in force before
// the interface completes, as at start-up.
class ScriptEditorStyled : public ScriptEditor {
  protected:
    // The console style is loaded before Complete, as at start-up. TearDown drops it only after
    // the base teardown, so it outlives the window.
    void BeforeComplete() override {
        style.emplace();
        ASSERT_TRUE(style->Loaded());
    }
    void TearDown() override {
        ScriptEditor::TearDown();
        style.reset();
    }
    std::optional<ConsoleStyle> style;
};

// Pictures of the tab in the shown console and of its pick dialog, kept
// under the build tree (artifacts/) for a person to look at. Every button,
// label and radio button shows its whole text; the editor has room.
TEST_F(ScriptEditorStyled, PicturesShowWholeLabelsAndARoomyEditor) {
    ASSERT_TRUE(WaitTicks(1));
    window->resize(1024, 687);
    window->findChild<QTabWidget*>("TabWidget")->setCurrentWidget(tab);
    // With the style sheet in force, screen commands take the colour #C864FF.
    EXPECT_EQ(tab->Highlighter()->Format(ScriptCategory::Screen).foreground().color(),
              QColor("#C864FF"));
    editor->setPlainText(
        "# Lobby show\n:Start\nVAR Loops 3\nPOOL Clips 1 4\nPLAY \"intro.mp4\" screen=1\n"
        "WAIT VIDEO 1\nSCRIPT finale\nDEC Loops\nCOMPARE Loops 0\nJUMP Start\nBOGUS line\nEXIT\n");
    editor->moveCursor(QTextCursor::Start);
    tab->findChild<QLineEdit*>("ScriptName")->setText("Lobby");
    QCoreApplication::processEvents();

    const QString folder = QStringLiteral(QUILVANE_BUILD_DIR "/artifacts");
    QDir().mkpath(folder);
    // Shows a widget and saves its picture under artifacts. Every visible push button, label and
    // radio button must be at least its size hint wide, and every visible control must lie inside
    // its parent's rectangle.
    auto check = [&](QWidget* w, const QString& file) {
        SCOPED_TRACE(file.toStdString());
        w->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->grab().save(folder + "/" + file));
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
        }
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->isVisible()) {
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
            }
        }
        // Nothing sticks out of its parent (which would cut it off).
        for (QWidget* c : w->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) ||
                                 qobject_cast<QGroupBox*>(c) || qobject_cast<QLineEdit*>(c) ||
                                 qobject_cast<QAbstractScrollArea*>(c);
            if (control && c->isVisible() && c->parentWidget()) {
                EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()))
                    << c->objectName().toStdString() << " in "
                    << c->parentWidget()->objectName().toStdString();
            }
        }
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
            if (r->isVisible()) {
                EXPECT_GE(r->width(), r->sizeHint().width()) << r->text().toStdString();
            }
        }
    };
    check(window.get(), "script-editor-console.png");
    EXPECT_EQ(window->size(), QSize(1024, 687));
    check(tab, "script-editor.png");
    EXPECT_GE(editor->width(), 450);
    EXPECT_GE(editor->height(), 300);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // A script pick dialog built directly, with its first row selected for the picture.
    PickDialog pick(PickDialog::Kind::Script, window.get());
    pick.List()->setCurrentRow(0);
    EXPECT_TRUE(pick.autoFillBackground());  // the first-paint fix, before it is shown
    check(&pick, "script-pick-dialog.png");
    // The rename question as the tab opens it.
    Select("Show");
    // The check runs in the filler while the rename dialog is open. check leaves it open, so the
    // Operator then rejects it and the file keeps its name.
    Click("RenameScript", {}, [&](QDialog* d) { check(d, "script-rename-dialog.png"); });
}

// With "-clean" the fixed colours hold even where a style sheet is in force.
TEST_F(ScriptEditorStyled, CleanModeKeepsTheFixedColours) {
    // The scope guard turns cleanMode off again. A tab built meanwhile colours screen commands
    // (128, 0, 128) and labels (0, 0, 0), even with the style sheet loaded.
    app::cleanMode = true;
    const auto restore = qScopeGuard([] { app::cleanMode = false; });
    tabScriptEditor clean;
    clean.LoadTabSettings();
    EXPECT_EQ(clean.Highlighter()->Format(ScriptCategory::Screen).foreground().color(),
              QColor(128, 0, 128));
    EXPECT_EQ(clean.Highlighter()->Format(ScriptCategory::Label).foreground().color(),
              QColor(0, 0, 0));
}
