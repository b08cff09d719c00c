#pragma once
// The script editor's text field: a plain-text editor with a line-number
// gutter (`LineDisplay`) at its left edge and the cursor's line marked.
// Lines do not wrap, and Tab moves the focus instead of typing a tab.
//
// Main thread only; every field belongs to it.

#include <QFont>
#include <QPlainTextEdit>

class LineDisplay;

class QPlainCodeEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr int kGutterMargin = 8;  // left and right of the numbers

    explicit QPlainCodeEdit(QWidget* parent = nullptr);

    // Gutter width for the current line count.
    int GutterWidth() const;
    QWidget* Gutter() const;
    void PaintGutter(QPaintEvent* event);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateMargin();
    void UpdateGutter(const QRect& rect, int dy);
    void MarkCurrentLine();

    LineDisplay* m_gutter;
    QFont m_gutterFont;
};

// The gutter: paints through its editor.
class LineDisplay : public QWidget {
  public:
    explicit LineDisplay(QPlainCodeEdit* editor);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPlainCodeEdit* m_editor;
};
