#pragma once
// Shows a copy in progress: five lines of text, a progress bar and one
// button ("Abort", then "Close"). The dialog owns the copy worker's thread
// and deletes itself when closed.
//
// Main thread only. The worker reaches the dialog through queued signals
// only; closing the dialog (or deleting it, also at exit) cancels the copy
// and waits for the thread, which never waits for the main thread, so the
// wait is short and the thread never outlives its dialog.

#include <QDialog>
#include <QList>
#include <memory>

#include "ui/FileCopyWorker.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

class CopyDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 220;

    // Starts copying `jobs` at once.
    CopyDialog(const QString& title, QList<CopyJob> jobs, bool overwrite, QWidget* parent = nullptr,
               FileCopyWorker::Hook hook = {});
    ~CopyDialog() override;

    // The worker, for tests (its counters and flags may be read from any thread).
    const FileCopyWorker& Worker() const { return *m_worker; }
    bool Running() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private slots:
    void handle_Progress(int percent, int current, int total, QString source, QString target);
    void handle_Finished();
    void handle_Aborted();
    void handle_Button();

  private:
    void ShowSummary(const QString& headline);
    // Cancels the copy and waits for the worker's thread to end.
    void Stop();

    QLabel* LineOne = nullptr;
    QLabel* LineTwo = nullptr;
    QLabel* LineThree = nullptr;
    QLabel* LineFour = nullptr;
    QLabel* LineFive = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* Button = nullptr;
    bool m_done = false;  // the copy finished or was aborted: the button closes
    // Created here, moved to m_thread; deleted here after the thread ended.
    std::unique_ptr<FileCopyWorker> m_worker;
    std::unique_ptr<QThread> m_thread;  // ends before the dialog goes
};
