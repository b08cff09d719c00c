/*
 * A plain-text editor that reserves a left viewport margin for a line-number gutter widget and
 * paints the numbers on the gutter's behalf. The margin width follows the block count and is
 * recomputed on block-count changes, on resizes and on full-viewport updates. The gutter scrolls
 * or repaints along with the editor's update requests. The cursor's line gets a translucent
 * highlight as an extra selection, refreshed on cursor moves and text changes.
 */
#include "ui/CodeEditor.h"

#include <QPainter>
#include <QTextBlock>

QPlainCodeEdit::QPlainCodeEdit(QWidget* parent)
    : QPlainTextEdit(parent), m_gutter(new LineDisplay(this)) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    m_gutterFont = QFont(QStringLiteral("Lucida Console"), 9);
    m_gutterFont.setStyleHint(QFont::TypeWriter);
    m_gutterFont.setWeight(QFont::Medium);  // 500
    m_gutter->setFont(m_gutterFont);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateMargin(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &QPlainCodeEdit::UpdateGutter);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &QPlainCodeEdit::MarkCurrentLine);
    // Emptying the editor need not move the cursor, but it ends the mark.
    connect(this, &QPlainTextEdit::textChanged, this, &QPlainCodeEdit::MarkCurrentLine);
    UpdateMargin();
}

QWidget* QPlainCodeEdit::Gutter() const {
    return m_gutter;
}

int QPlainCodeEdit::GutterWidth() const {
    int digits = 1;
    // Counts the decimal digits of the block count, at least one: 9 lines give 1 digit, 10 give 2
    // and 1234 give 4, so the width is 16 pixels plus that many advances of '9'.
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
    return 2 * kGutterMargin +
           QFontMetrics(m_gutterFont).horizontalAdvance(QLatin1Char('9')) * digits;
}

void QPlainCodeEdit::UpdateMargin() {
    // The margin shifts the text viewport right, and the gutter is then laid over the freed strip
    // at the contents' left edge.
    setViewportMargins(GutterWidth(), 0, 0, 0);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

void QPlainCodeEdit::UpdateGutter(const QRect& rect, int dy) {
    // A nonzero dy means the text scrolled, so the gutter scrolls by the same amount; otherwise
    // only the updated band is repainted.
    if (dy != 0)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    // An update covering the whole viewport can follow a change in line count or font, so the
    // width is recomputed.
    if (rect.contains(viewport()->rect()))
        UpdateMargin();
}

void QPlainCodeEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    UpdateMargin();
}

void QPlainCodeEdit::MarkCurrentLine() {
    QList<QTextEdit::ExtraSelection> selections;
    // Read-only or empty editors get no mark, and passing the empty list removes any earlier one.
    if (!isReadOnly() && !document()->isEmpty()) {
        QTextEdit::ExtraSelection line;
        QColor color = palette().color(QPalette::Highlight);
        color.setAlpha(50);
        line.format.setBackground(color);
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        line.cursor.clearSelection();
        selections << line;
    }
    setExtraSelections(selections);
}

void QPlainCodeEdit::PaintGutter(QPaintEvent* event) {
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Base).lighter(150));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(m_gutterFont);
    // Rows are spaced by the editor's font rather than the gutter's so the numbers line up with
    // the text; with NoWrap, each visible block is one row.
    const int lineHeight = fontMetrics().lineSpacing();
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int right = m_gutter->width() - kGutterMargin;
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible()) {
            painter.drawText(QRect(kGutterMargin, top, right - kGutterMargin, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(number + 1));
        }
        top += lineHeight;
        block = block.next();
        ++number;
    }
}

LineDisplay::LineDisplay(QPlainCodeEdit* editor) : QWidget(editor), m_editor(editor) {
    setObjectName(QStringLiteral("LineDisplay"));
    setProperty("customFont", true);  // the application font leaves the gutter's alone
}

QSize LineDisplay::sizeHint() const {
    return QSize(m_editor->GutterWidth(), 0);
}

void LineDisplay::paintEvent(QPaintEvent* event) {
    m_editor->PaintGutter(event);
}
