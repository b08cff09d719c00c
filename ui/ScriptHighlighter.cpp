/*
 * Colours script text one block at a time. A keyword table, built once, maps upper-cased words to
 * a category. HighlightColors picks one colour per category from a style sheet or from fixed
 * defaults, and CodeHighlighter turns those colours into the character formats that Qt's syntax
 * highlighter applies. The colour and format arrays are both indexed by the ScriptCategory value,
 * so their entries must follow that enum's order.
 */
#include "ui/ScriptHighlighter.h"

#include <QHash>
#include <QRegularExpression>

namespace {
// The table is built on the first call and kept for the program's life. Words are stored
// upper-case, so every lookup must upper-case its key, and a word listed in two rows would keep
// the later row's category.
const QHash<QString, ScriptCategory>& Keywords() {
    static const QHash<QString, ScriptCategory> table = [] {
        QHash<QString, ScriptCategory> t;
        const struct {
            ScriptCategory category;
            const char* words;
        } rows[] = {
            {ScriptCategory::Script,
             "RECYCLE SLEEP EXIT JUMP SET INC DEC FETCH SHUFFLE RANDOM COMPARE WAIT"},
            {ScriptCategory::System, "SCRIPT TRIGGER SHOWCON HIDECON TERMINATE TRANSMIT PROBLEM"},
            {ScriptCategory::Screen,
             "STATUS PLAY QUEUE SEEK STOP PAUSE RESUME RESTART WIPE VOLUME TEXT COLOR IMAGE ALPHA "
             "CLEAR FADEOUT FADEIN FADETO"},
            {ScriptCategory::Object, "POOL VAR"},
        };
        for (const auto& row : rows)
            for (const QString& w : QString::fromLatin1(row.words).split(QLatin1Char(' ')))
                t.insert(w, row.category);
        return t;
    }();
    return table;
}

struct ColorKey {
    const char* key;
    QColor fixed;  // without a style sheet
};
// One entry per ScriptCategory, in enum order: each entry's index is the category it colours, and
// its key is the property name looked up in the style sheet.
const ColorKey kColorKeys[kScriptCategories] = {
    {"script", QColor(0, 0, 255)},   {"system", QColor(0, 128, 128)},
    {"screen", QColor(128, 0, 128)}, {"object", QColor(255, 136, 0)},
    {"invalid", QColor(255, 0, 0)},  {"comment", QColor(160, 160, 160)},
    {"label", QColor(0, 0, 0)},
};

// For "ScriptEditor { screen: #800080; }" and key "screen", the capture is "#800080", the text up
// to the next ";" or "}". No match, or text QColor cannot read, gives an invalid colour, which the
// caller replaces with the fixed one.
QColor SheetColor(const QString& sheet, const char* key) {
    const QRegularExpression rule(QStringLiteral("%1\\s*\\{[^}]*%2\\s*:\\s*([^};]+)")
                                      .arg(QStringLiteral("ScriptEditor"), QLatin1String(key)));
    const QRegularExpressionMatch m = rule.match(sheet);
    return m.hasMatch() ? QColor(m.captured(1).trimmed()) : QColor();
}
}  // namespace

ScriptCategory KeywordCategory(const QString& word) {
    return Keywords().value(word.toUpper(), ScriptCategory::Invalid);
}

std::array<QColor, kScriptCategories> HighlightColors(bool clean, const QString& styleSheet) {
    std::array<QColor, kScriptCategories> colors;
    for (int i = 0; i < kScriptCategories; ++i) {
        const QColor fromSheet = clean ? QColor() : SheetColor(styleSheet, kColorKeys[i].key);
        colors[i] = fromSheet.isValid() ? fromSheet : kColorKeys[i].fixed;
    }
    return colors;
}

CodeHighlighter::CodeHighlighter(QTextDocument* document,
                                 const std::array<QColor, kScriptCategories>& colors)
    : QSyntaxHighlighter(document) {
    for (int i = 0; i < kScriptCategories; ++i) m_formats[i].setForeground(colors[i]);
    m_formats[static_cast<size_t>(ScriptCategory::Comment)].setFontItalic(true);
    m_formats[static_cast<size_t>(ScriptCategory::Label)].setFontUnderline(true);
}

void CodeHighlighter::highlightBlock(const QString& text) {
    if (text.isEmpty())
        return;
    // A line is a comment only when "#" is its very first character; an indented "#" matches no
    // word below and stays unformatted.
    if (text.front() == QLatin1Char('#')) {
        setFormat(0, static_cast<int>(text.size()), Format(ScriptCategory::Comment));
        return;
    }
    if (text.front() == QLatin1Char(':')) {
        // For example, ":intro wait" underlines the six characters ":intro", and a label line with
        // no space is underlined whole.
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        setFormat(0, static_cast<int>(space < 0 ? text.size() : space),
                  Format(ScriptCategory::Label));
        return;
    }
    // Word characters in the Unicode sense: "PLAYé" is one word, and no keyword.
    static const QRegularExpression firstWord(QStringLiteral("^(\\s*)(\\w+)"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = firstWord.match(text);
    if (!m.hasMatch())
        return;
    // Capture 2 starts after any leading white space, so "  play x" gives characters 2 to 5 the
    // Screen format.
    setFormat(static_cast<int>(m.capturedStart(2)), static_cast<int>(m.capturedLength(2)),
              Format(KeywordCategory(m.captured(2))));
}
