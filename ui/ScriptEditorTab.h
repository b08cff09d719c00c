#pragma once
// The console's "Script Editor" tab: the code editor with its highlighter,
// the table of the scripts folder, and the buttons that save, test, create,
// edit, run, rename and delete scripts or insert a media file's name.
//
// Main thread only; every field belongs to it. Test and Run hand their
// script to the system engine (ScriptThread::StartFromLines/StartFromFile),
// which takes it over under its own lock.

#include <QFont>
#include <QWidget>

class CodeHighlighter;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPlainCodeEdit;
class QPushButton;
class QTableWidget;

class tabScriptEditor : public QWidget {
    Q_OBJECT
  public:
    // Double-click actions, the ids of the "Double Click" radio buttons.
    enum DoubleClick { kEdit = 0, kRun = 1, kRename = 2, kDelete = 3 };

    explicit tabScriptEditor(QWidget* parent = nullptr);

    // The change counter: 0 while the editor holds no unsaved change.
    int ChangeCount() const { return m_changes; }
    void NoteChange();
    void ResetChanges();

    // Reads group "ScriptEditor", applies the font, installs the highlighter
    // (its colours come from the style sheet in force now).
    void LoadTabSettings();
    void SaveTabSettings() const;
    // Logs the refresh and refills the table (the folder changed).
    void RefreshScriptList();
    // Refills the table.
    void FillScriptList();

    QFont EditorFont() const { return m_font; }
    void SetEditorFont(const QFont& font);
    CodeHighlighter* Highlighter() const { return m_highlighter; }
    QPlainCodeEdit* Editor() const { return ScriptEditor; }

    // The actions of the buttons (public for the console and tests).
    void SaveScript();
    void TestScript();
    void NewScript();
    void EditScript();
    void RunScript();
    void RenameScript();
    void DeleteScript();
    void PickFile(int kind);  // PickDialog::Kind
    void ChooseFont();
    // Inserts `name` quoted at the cursor, after a space when needed.
    void InsertName(const QString& name);

  private:
    QWidget* BuildEditorColumn();
    QWidget* BuildListColumn();
    QGroupBox* BuildDoubleClickGroup();
    QPushButton* AddButton(const char* name, const QString& text);
    void OnDoubleClick();
    void FitListWidth();
    bool ConfirmDiscard(const QString& what);
    QString SelectedScript() const;

    QPlainCodeEdit* ScriptEditor = nullptr;
    QPushButton* SaveButton = nullptr;
    QLineEdit* ScriptName = nullptr;
    QTableWidget* ScriptList = nullptr;
    QButtonGroup* ActionGroup = nullptr;
    CodeHighlighter* m_highlighter = nullptr;  // child of the editor's document
    QFont m_font;
    int m_changes = 0;
};
