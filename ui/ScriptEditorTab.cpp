// The Script Editor tab's form, its settings and its list of scripts. The
// buttons' actions are in ScriptEditorActions.cpp.

#include "ui/ScriptEditorTab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"
#include "ui/CodeEditor.h"
#include "ui/FileTable.h"
#include "ui/PickDialog.h"
#include "ui/ScriptHighlighter.h"

namespace {
// Minimum width in pixels of each script list column; FitListWidth also reserves exactly this much
// for the name column.
constexpr int kMinimumSection = 140;
constexpr int kCellPadding = 16;  // a cell's margins around its text

// The TypeWriter hint lets Qt pick another monospaced family when Consolas is not installed. This
// font is also the fallback when a saved font string cannot be parsed.
QFont DefaultEditorFont() {
    QFont font(QStringLiteral("Consolas"), 11);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
}  // namespace

// The editor column gets stretch 1 and the list none, so spare width goes to the editor.
// SetEditorFont comes last because ScriptEditor exists only after BuildEditorColumn.
tabScriptEditor::tabScriptEditor(QWidget* parent) : QWidget(parent), m_font(DefaultEditorFont()) {
    setObjectName(QStringLiteral("tabScriptEditor"));
    setWindowTitle(QStringLiteral("Script Editor"));
    setWhatsThis(QStringLiteral("ScriptEditor.html"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(BuildEditorColumn(), 1);
    layout->addWidget(BuildListColumn(), 0);
    SetEditorFont(m_font);
}

// Buttons start out parented to the tab; adding one to a layout reparents it to that layout's
// widget.
QPushButton* tabScriptEditor::AddButton(const char* name, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QWidget* tabScriptEditor::BuildEditorColumn() {
    auto* column = new QWidget(this);
    ScriptEditor = new QPlainCodeEdit(column);
    ScriptEditor->setObjectName(QStringLiteral("ScriptEditor"));
    ScriptEditor->setProperty("customFont", true);
    ScriptEditor->setWhatsThis(QStringLiteral("CommandReference.html"));
    // Every text change, whether typed or set by code, bumps the change counter and enables Save.
    connect(ScriptEditor, &QPlainTextEdit::textChanged, this, &tabScriptEditor::NoteChange);

    auto* label = new QLabel(QStringLiteral("Script &Name"), column);
    label->setObjectName(QStringLiteral("l_ScriptName"));
    ScriptName = new QLineEdit(column);
    ScriptName->setObjectName(QStringLiteral("ScriptName"));
    // The buddy lets the label's &N mnemonic move focus to the name field.
    label->setBuddy(ScriptName);
    SaveButton = AddButton("SaveScript", QStringLiteral("&Save Script"));
    // Save stays disabled until the first change.
    SaveButton->setEnabled(false);
    QPushButton* test = AddButton("TestScript", QStringLiteral("&Test Script"));
    connect(SaveButton, &QPushButton::clicked, this, &tabScriptEditor::SaveScript);
    connect(test, &QPushButton::clicked, this, &tabScriptEditor::TestScript);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(label);
    nameRow->addWidget(ScriptName, 1);
    nameRow->addWidget(SaveButton);
    nameRow->addWidget(test);

    auto* tools = new QGridLayout;
    const struct {
        const char* name;
        const char* text;
        int kind;
    } picks[] = {{"PickVideo", "Insert &Video File Name", int(PickDialog::Kind::Video)},
                 {"PickImage", "Insert &Image File Name", int(PickDialog::Kind::Image)},
                 {"PickScript", "Insert Sc&ript File Name", int(PickDialog::Kind::Script)}};
    // Two buttons a row: the editor column is about half the tab wide.
    int i = 0;
    for (const auto& p : picks) {
        QPushButton* b = AddButton(p.name, QString::fromUtf8(p.text));
        const int kind = p.kind;
        // kind is captured by value, because the loop variable p does not outlive the loop.
        connect(b, &QPushButton::clicked, this, [this, kind] { PickFile(kind); });
        // Cells fill row by row, with i / 2 as the row and i % 2 as the column. So Video lands at
        // (0,0), Image at (0,1) and Script at (1,0), and the font button takes the free cell at
        // (1,1).
        tools->addWidget(b, i / 2, i % 2);
        ++i;
    }
    QPushButton* font = AddButton("SetFont", QStringLiteral("Set Editor Font"));
    connect(font, &QPushButton::clicked, this, &tabScriptEditor::ChooseFont);
    tools->addWidget(font, 1, 1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(nameRow);
    layout->addWidget(ScriptEditor, 1);
    layout->addLayout(tools);
    return column;
}

QWidget* tabScriptEditor::BuildListColumn() {
    auto* column = new QWidget(this);
    ScriptList = MakeFileTable("ScriptList",
                               {QStringLiteral("Script Name"), QStringLiteral("Script Size"),
                                QStringLiteral("Script Timestamp")},
                               column);
    ScriptList->horizontalHeader()->setMinimumSectionSize(kMinimumSection);
    connect(ScriptList, &QTableWidget::cellDoubleClicked, this, &tabScriptEditor::OnDoubleClick);
    // Called before any rows exist, so the minimum width already covers the headers and a typical
    // time.
    FitListWidth();

    // Each entry binds a button to a member function; six entries give three rows of two. Refresh
    // calls FillScriptList directly, without the log line that RefreshScriptList adds.
    const struct {
        const char* name;
        const char* text;
        void (tabScriptEditor::*action)();
    } buttons[] = {{"RefreshScript", "Refresh Script List", &tabScriptEditor::FillScriptList},
                   {"EditScript", "Edit Selected Script", &tabScriptEditor::EditScript},
                   {"RunScript", "Run Selected Script", &tabScriptEditor::RunScript},
                   {"RenameScript", "Rename Selected Script", &tabScriptEditor::RenameScript},
                   {"DeleteScript", "Delete Selected Script", &tabScriptEditor::DeleteScript},
                   {"NewScript", "Create New Script", &tabScriptEditor::NewScript}};
    auto* grid = new QGridLayout;
    int i = 0;
    for (const auto& b : buttons) {
        QPushButton* button = AddButton(b.name, QString::fromUtf8(b.text));
        connect(button, &QPushButton::clicked, this, b.action);
        grid->addWidget(button, i / 2, i % 2);
        ++i;
    }
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScriptList, 1);
    layout->addLayout(grid);
    layout->addWidget(BuildDoubleClickGroup());
    return column;
}

// The radio ids 0 to 3 follow the order kEdit, kRun, kRename, kDelete, which OnDoubleClick and the
// saved "DoubleClick" value both depend on; reordering the table would change what a saved id
// means. Edit stays checked until settings say otherwise.
QGroupBox* tabScriptEditor::BuildDoubleClickGroup() {
    auto* group = new QGroupBox(QStringLiteral("Double Click"), this);
    group->setObjectName(QStringLiteral("ActivateGroup"));
    ActionGroup = new QButtonGroup(group);
    ActionGroup->setObjectName(QStringLiteral("ActionGroup"));
    ActionGroup->setExclusive(true);
    const struct {
        const char* name;
        const char* text;
    } radios[] = {{"RadioEdit", "Edit Selected Script"},
                  {"RadioRun", "Run Selected Script"},
                  {"RadioRename", "Rename Selected Script"},
                  {"RadioDelete", "Delete Selected Script"}};
    auto* grid = new QGridLayout(group);
    for (int id = 0; id < 4; ++id) {
        auto* radio = new QRadioButton(QString::fromUtf8(radios[id].text), group);
        radio->setObjectName(QLatin1String(radios[id].name));
        ActionGroup->addButton(radio, id);
        grid->addWidget(radio, id / 2, id % 2);
    }
    ActionGroup->button(kEdit)->setChecked(true);
    return group;
}

// Only whether the counter is zero matters, to ConfirmDiscard and to the Save button; it never
// counts down.
void tabScriptEditor::NoteChange() {
    ++m_changes;
    SaveButton->setEnabled(true);
}

void tabScriptEditor::ResetChanges() {
    m_changes = 0;
    SaveButton->setEnabled(false);
}

void tabScriptEditor::SetEditorFont(const QFont& font) {
    m_font = font;
    ScriptEditor->setFont(font);
}

// Without a settings object the font and the radio choice stay as they are, but the highlighter is
// still installed.
void tabScriptEditor::LoadTabSettings() {
    if (QSettings* s = app::settings) {
        s->beginGroup(QStringLiteral("ScriptEditor"));
        QFont font = DefaultEditorFont();
        const QString text = s->value(QStringLiteral("Font")).toString();
        // An absent value keeps the default font, and so does a value that fromString cannot
        // parse.
        if (!text.isEmpty() && !font.fromString(text))
            font = DefaultEditorFont();
        const int id = s->value(QStringLiteral("DoubleClick"), int(kEdit)).toInt();
        s->endGroup();
        SetEditorFont(font);
        // A stored id with no radio, such as 7, leaves the current choice checked.
        if (QAbstractButton* radio = ActionGroup->button(id))
            radio->setChecked(true);
    }
    // Created only on the first call, so loading settings again never stacks a second highlighter;
    // its colours are fixed from cleanMode and the style sheet in force at that moment.
    if (!m_highlighter)
        m_highlighter = new CodeHighlighter(ScriptEditor->document(),
                                            HighlightColors(app::cleanMode, qApp->styleSheet()));
    // Brings the Save button in line with the change counter.
    SaveButton->setEnabled(m_changes != 0);
}

void tabScriptEditor::SaveTabSettings() const {
    QSettings* s = app::settings;
    if (!s)
        return;
    s->beginGroup(QStringLiteral("ScriptEditor"));
    s->setValue(QStringLiteral("Font"), m_font.toString());
    // The id of the checked radio, 0 to 3, which LoadTabSettings reads back.
    s->setValue(QStringLiteral("DoubleClick"), ActionGroup->checkedId());
    s->endGroup();
}

void tabScriptEditor::RefreshScriptList() {
    SystemLog(QtInfoMsg, "Refreshing Script List: %1", app::Config()->scriptPath);
    FillScriptList();
}

void tabScriptEditor::FillScriptList() {
    FillFileTable(ScriptList, app::Config()->scriptPath, app::scriptExtensions, false);
    FitListWidth();
}

// The table is kept wide enough for its three columns, so that sizes and
// times are never cut and no horizontal scroll bar appears: the name column
// at its minimum, the others at their contents (or a typical time).
void tabScriptEditor::FitListWidth() {
    const QFontMetrics metrics = ScriptList->fontMetrics();
    const QHeaderView* header = ScriptList->horizontalHeader();
    // A column's width is the largest of the minimum, the header's size hint, the typical text and
    // every cell's text, with kCellPadding added to each text. Example: cells of 90 and 130 pixels
    // need 106 and 146, so the column takes 146 rather than the minimum 140.
    auto column = [&](int c, const QString& typical) {
        int w = std::max(kMinimumSection, header->sectionSizeHint(c));
        w = std::max(w, metrics.horizontalAdvance(typical) + kCellPadding);
        for (int row = 0; row < ScriptList->rowCount(); ++row)
            if (const QTableWidgetItem* item = ScriptList->item(row, c))
                w = std::max(w, metrics.horizontalAdvance(item->text()) + kCellPadding);
        return w;
    };
    // A fixed sample time with two-digit fields, in the system locale's short format, so the time
    // column is wide enough even while the list is empty.
    const QString typicalTime = QLocale::system().toString(
        QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    // The name column at its minimum, plus the two measured columns, both frame edges and the
    // vertical scroll bar's width. A scroll bar that appears for a long list therefore does not
    // push out a horizontal one.
    const int width = kMinimumSection + column(1, QString()) + column(2, typicalTime) +
                      2 * ScriptList->frameWidth() +
                      ScriptList->verticalScrollBar()->sizeHint().width();
    ScriptList->setMinimumWidth(width);
}

QString tabScriptEditor::SelectedScript() const {
    return SelectedFileName(ScriptList);
}

// Acts on the selected script through the same methods as the buttons; with no radio checked,
// checkedId is -1 and nothing happens.
void tabScriptEditor::OnDoubleClick() {
    switch (ActionGroup->checkedId()) {
        case kEdit:
            EditScript();
            break;
        case kRun:
            RunScript();
            break;
        case kRename:
            RenameScript();
            break;
        case kDelete:
            DeleteScript();
            break;
        default:
            break;
    }
}
