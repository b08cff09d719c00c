// What the Script Editor tab's buttons do. Every failure is reported in a
// message box and leaves files and editor as they were.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTextCursor>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "script/ScriptFiles.h"
#include "script/ScriptLoader.h"
#include "script/ScriptThread.h"
#include "ui/CodeEditor.h"
#include "ui/DialogStyle.h"
#include "ui/FileTable.h"
#include "ui/PickDialog.h"
#include "ui/ScriptEditorTab.h"
#include "ui/ScriptNames.h"

namespace {
// Minimum width in pixels of the rename dialog's text field.
constexpr int kRenameWidth = 360;

// Read from the current configuration on each call, so a changed script path takes effect on the
// next action.
QString ScriptFolder() {
    return app::Config()->scriptPath;
}

void Inform(QWidget* parent, const char* title, const char* text) {
    ShowMessageBox(QMessageBox::Information, QLatin1String(title), QString::fromUtf8(text),
                   QMessageBox::Ok, QMessageBox::Ok, parent);
}

void Warn(QWidget* parent, const QString& title, const QString& text) {
    ShowMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

// No is the default button, so pressing Enter declines; the result is true only when Yes is
// clicked.
bool AskYes(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) {
    return ShowMessageBox(icon, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                          parent) == QMessageBox::Yes;
}

}  // namespace

// Asks only when the change counter is nonzero; `what` completes the question, as in "create a new
// script".
bool tabScriptEditor::ConfirmDiscard(const QString& what) {
    if (m_changes == 0)
        return true;
    return AskYes(this, QStringLiteral("Script Editor Changed"),
                  QStringLiteral("The script in the editor has been changed and not saved.\n\n"
                                 "Are you sure you want to %1?")
                      .arg(what),
                  QMessageBox::Warning);
}

// Saves the editor under the sanitized name. An empty name, or an editor the split finds empty,
// stops with a note. An existing file is overwritten only after a Yes when the save warning is on,
// and an empty script folder counts as a write failure. What is written is the split's lines
// joined with newlines, not the raw editor text.
void tabScriptEditor::SaveScript() {
    const QString name = SanitizeScriptName(ScriptName->text());
    if (name.isEmpty()) {
        Inform(this, "Empty Script Name",
               "The script name is empty. Please enter a name to save the script.");
        return;
    }
    const ScriptLines split = SplitScriptLines(ScriptEditor->toPlainText(), true);
    if (split.count == 0) {
        Inform(this, "Empty Script Editor", "The script editor is empty!");
        return;
    }
    const QString folder = ScriptFolder();
    const QString path = QDir::toNativeSeparators(ScriptFilePath(folder, name));
    if (app::Config()->saveWarning && QFileInfo::exists(path) &&
        !AskYes(this, QStringLiteral("Save Existing Script"),
                QStringLiteral("Are you sure you want to overwrite the existing script?\n\n%1")
                    .arg(name),
                QMessageBox::Question))
        return;
    const QString text = split.lines.join(QLatin1Char('\n'));
    QString error;
    if (folder.isEmpty() || !WriteFileWhole(path, text.toUtf8(), error)) {
        Warn(this, QStringLiteral("Save Script Error"),
             QStringLiteral("Save Error: %1\n\n%2").arg(error, path));
        return;
    }
    // The editor and name field are reloaded with what was written. Because setPlainText emits
    // textChanged and so bumps the counter, ResetChanges must come after it, or the Save button
    // would stay enabled.
    ScriptEditor->setPlainText(text);
    ScriptName->setText(name);
    FillScriptList();
    ResetChanges();
}

void tabScriptEditor::TestScript() {
    // An editor of blank lines is empty; the lines handed over stay
    // uncompacted so that reported line numbers match the editor's.
    const QString text = ScriptEditor->toPlainText();
    if (SplitScriptLines(text, true).count == 0) {
        Inform(this, "Empty Script Editor", "The script editor is empty!");
        return;
    }
    // A null engine pointer and a refused start both give the same warning.
    ScriptThread* system = app::scriptThread.load();
    if (!system || !system->StartFromLines(ScriptTestLines(text), kEditorScriptName, true))
        Warn(this, QStringLiteral("Test Script Error"),
             QStringLiteral("The system script engine is not running."));
}

// clear also emits textChanged, so ResetChanges has to come last.
void tabScriptEditor::NewScript() {
    if (!ConfirmDiscard(QStringLiteral("create a new script")))
        return;
    ScriptEditor->clear();
    ScriptName->clear();
    ScriptEditor->setFocus();
    ResetChanges();
}

// Does nothing without a selection, or when the operator chooses to keep the unsaved changes.
void tabScriptEditor::EditScript() {
    const QString name = SelectedScript();
    if (name.isEmpty() || !ConfirmDiscard(QStringLiteral("edit the selected script")))
        return;
    const QString path = QDir::toNativeSeparators(ScriptFilePath(ScriptFolder(), name));
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    // The size check comes before reading, so a file over scriptload::kMaxScriptBytes is never
    // loaded; the message says "File too large" when the file opened and gives Qt's error text
    // otherwise.
    if (!opened || file.size() > scriptload::kMaxScriptBytes) {
        Warn(this, QStringLiteral("Load Script Error"),
             QStringLiteral("Load Error: %1\n\n%2")
                 .arg(opened ? QStringLiteral("File too large") : file.errorString(), path));
        return;
    }
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);  // the editor writes none back
    ScriptEditor->setPlainText(QString::fromUtf8(data));
    ScriptName->setText(name);
    // Comes after setPlainText for the same reason as in SaveScript.
    ResetChanges();
}

// Runs the selected file from disk, so unsaved editor text plays no part; TestScript is the path
// for the editor's contents.
void tabScriptEditor::RunScript() {
    const QString name = SelectedScript();
    if (name.isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(ScriptFilePath(ScriptFolder(), name));
    ScriptThread* system = app::scriptThread.load();
    if (!system || !system->StartFromFile(path, name, false))
        Warn(this, QStringLiteral("Run Script Error"),
             QStringLiteral("The system script engine is not running."));
}

void tabScriptEditor::RenameScript() {
    const QString current = SelectedScript();
    if (current.isEmpty())
        return;
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Rename Script"));
    dialog.setLabelText(QStringLiteral("Enter New Script Name"));
    dialog.setTextValue(current);
    // Room for a long name (the dialog's own layout sizes it to its fields).
    if (auto* field = dialog.findChild<QLineEdit*>())
        field->setMinimumWidth(kRenameWidth);
    PrepareDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The sanitized name is what gets compared and used, so a name that sanitizes to the current
    // one counts as unchanged.
    const QString name = SanitizeScriptName(dialog.textValue());
    if (name.isEmpty()) {
        Inform(this, "Invalid Script Name", "The specified name is empty or invalid.");
        return;
    }
    if (name == current) {
        Inform(this, "Script Name Unchanged", "The new name is the same the existing name.");
        return;
    }
    const QString folder = ScriptFolder();
    const QString from = ScriptFilePath(folder, current);
    // A name that differs only in case is the same file on a folder that
    // ignores case; there it is no duplicate.
    const QString existing = FindSuffixedFile(QDir(folder).absoluteFilePath(name), kScriptSuffix);
    // A found file is a duplicate only when it is not the script being renamed. For a case-only
    // rename on a case-insensitive folder, the search finds the source itself and the rename goes
    // ahead.
    if (!existing.isEmpty() && QFileInfo(existing) != QFileInfo(from)) {
        Warn(this, QStringLiteral("Duplicate Script Name"),
             QStringLiteral("A script with the specified name already exists."));
        return;
    }
    const QString to = QDir(folder).absoluteFilePath(name + kScriptSuffix);
    QFile file(from);
    if (!file.rename(to)) {
        Warn(this, QStringLiteral("Rename Script Error"),
             QStringLiteral("Rename Error: %1\n\n%2").arg(file.errorString(), to));
        return;
    }
    FillScriptList();
}

void tabScriptEditor::DeleteScript() {
    const QString name = SelectedScript();
    if (name.isEmpty())
        return;
    // The list is refilled whether or not the file was deleted.
    DeleteMediaFile(this, name, MediaKind::Script);
    FillScriptList();
}

// kind is the int stored by the pick buttons, cast back to PickDialog::Kind; an accepted dialog
// with no choice inserts nothing.
void tabScriptEditor::PickFile(int kind) {
    PickDialog dialog(static_cast<PickDialog::Kind>(kind), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.Chosen();
    if (!name.isEmpty())
        InsertName(name);
}

// Example: with "play" before the cursor, inserting clip gives `play "clip" `. At the start of the
// text, or after whitespace, no leading space is added. The trailing space keeps the next typed
// word apart.
void tabScriptEditor::InsertName(const QString& name) {
    QTextCursor cursor = ScriptEditor->textCursor();
    const int at = cursor.position();
    const QString text = ScriptEditor->toPlainText();
    QString insert;
    if (at > 0 && !text.at(at - 1).isSpace())
        insert = QStringLiteral(" ");
    insert += QLatin1Char('"') + name + QStringLiteral("\" ");
    cursor.insertText(insert);
    // textCursor returns a copy; setting it back moves the visible cursor past the inserted text.
    ScriptEditor->setTextCursor(cursor);
    ScriptEditor->setFocus();
}

// Starts from m_font. Only an accepted choice is applied, through SetEditorFont, which also
// records it for SaveTabSettings.
void tabScriptEditor::ChooseFont() {
    QFontDialog dialog(m_font, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(false);
    PrepareDialog(&dialog);
    if (dialog.exec() == QDialog::Accepted)
        SetEditorFont(dialog.selectedFont());
}
