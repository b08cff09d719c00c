#pragma once
// The log window: every log line with its time and level colour, capped at
// 100000 lines; Clear, Save and Close. Lines it shows are also written to
// standard error in the same form.

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <deque>

class QPlainTextEdit;
class QAction;

class LogWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kMaxLines = 100000;
    // How long lines logged in a burst gather before they are shown: short
    // enough to look immediate, long enough that a stream of commands does
    // not wake the main thread once per command.
    static constexpr int kBatchInterval = 25;

    explicit LogWindow(QWidget* parent = nullptr);
    ~LogWindow() override;

    // The Qt message handler, installed once at start-up.
    static void MessageHandler(QtMsgType type, const QMessageLogContext& context,
                               const QString& text);

    void SetBroadcast(bool on);
    void SetDebug(bool on);
    // Writes the view's text to `path`; on failure shows "Save Log Error".
    bool SaveTo(const QString& path);
    // The view with every line logged so far laid out in it.
    QPlainTextEdit* View();
    QString ProposedFileName() const;

  public slots:
    void handle_LogMessage(QtMsgType type, QString text);
    // Shows every line logged since the last call (main thread); while lines
    // keep coming it calls itself again after kBatchInterval ms.
    void handle_LogBatch();
    void on_actionClear_triggered();
    void on_actionSave_triggered();
    void on_actionHide_triggered();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void AppendLine(QtMsgType type, const QString& text);
    void AppendRun(QtMsgType type, const QString& lines);
    void AddLine(QtMsgType type, const QString& line);
    void LayOutHiddenLines();

    QPlainTextEdit* m_view = nullptr;  // main thread
    // Lines that arrived while the window was hidden (main thread), laid out
    // in the view when it is shown, saved or read: a hidden log window costs
    // the main thread no text layout, however fast lines arrive.
    struct HiddenLine {
        QtMsgType type;
        QString line;
    };
    std::deque<HiddenLine> m_hidden;
    QTimer m_batchTimer;  // main thread; single shot, calls handle_LogBatch
    QAction* m_actionClear = nullptr;
    QAction* m_actionSave = nullptr;
    QAction* m_actionHide = nullptr;
};
