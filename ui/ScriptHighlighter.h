#pragma once
// Colouring of script text in the editor, one line at a time and without
// state between lines: comments ("#" first), labels (":" first, up to the
// first space), and the first word of every other line by its keyword
// category, or as invalid when it is no keyword.
//
// Main thread (it lives with its document).

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>

enum class ScriptCategory { Script, System, Screen, Object, Invalid, Comment, Label };
constexpr int kScriptCategories = 7;

// The category of a line's first word (any case); Invalid for a non-keyword.
ScriptCategory KeywordCategory(const QString& word);

// The seven colours, in ScriptCategory order. Without a style sheet
// (`clean`) the fixed ones; otherwise each one read from the sheet's
// "ScriptEditor" rule, falling back to the fixed colour where the rule lacks
// it or holds no colour.
std::array<QColor, kScriptCategories> HighlightColors(bool clean, const QString& styleSheet);

class CodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
  public:
    CodeHighlighter(QTextDocument* document, const std::array<QColor, kScriptCategories>& colors);

    const QTextCharFormat& Format(ScriptCategory category) const {
        return m_formats[static_cast<size_t>(category)];
    }

  protected:
    void highlightBlock(const QString& text) override;

  private:
    std::array<QTextCharFormat, kScriptCategories> m_formats;
};
