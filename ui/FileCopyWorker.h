#pragma once
// Copies a list of files, one after the other, on the thread it has been
// moved to (the copy dialog's). The main thread talks to it only through
// queued signals and the atomic flags below, so the worker never waits for
// the main thread and the main thread may wait for the worker.
//
// Each file is written to a temporary file in the destination's folder and
// renamed over the destination only when it is complete: a failed copy
// leaves the old destination (or nothing) behind, never part of a file. A
// copy of a file onto itself is refused.

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

struct CopyJob {
    QString source;  // native
    QString target;  // native
};

class FileCopyWorker : public QObject {
    Q_OBJECT
  public:
    // Called on the worker thread before each file (bytes 0) and after each
    // piece written; tests use it to act at a chosen moment of a copy.
    using Hook = std::function<void(const FileCopyWorker&, int file, qint64 bytes)>;

    FileCopyWorker(QList<CopyJob> jobs, bool overwrite, Hook hook = {});

    // Any thread.
    int Total() const { return m_total.load(); }
    int Copied() const { return m_copied.load(); }
    int Failed() const { return m_failed.load(); }
    bool AbortRequested() const { return m_abort.load(); }
    bool Cancelled() const { return m_cancel.load(); }
    // Any thread: the file being copied is also given up (its temporary file
    // removed, the destination untouched) and the copy stops; used when the
    // dialog goes away, so that it never waits for a whole large file.
    void Cancel() {
        m_cancel = true;
        m_abort = true;
    }

  public slots:
    void startCopy();
    // Any thread (a direct call is safe): the copy stops before the next file.
    void abortCopy() { m_abort = true; }

  signals:
    void progress(int percent, int current, int total, QString source, QString target);
    void finished();
    void aborted();

  private:
    // Copies one job; false with the reason when it failed.
    bool CopyFile(const CopyJob& job, int file, QString* reason);
    bool WriteCopy(const QString& source, const QString& target, int file, QString* reason);

    const QList<CopyJob> m_jobs;        // fixed at construction
    const bool m_overwrite;             // fixed at construction
    const Hook m_hook;                  // fixed at construction; called on the worker thread
    std::atomic<int> m_total{0};        // written by the worker thread
    std::atomic<int> m_copied{0};       // written by the worker thread
    std::atomic<int> m_failed{0};       // written by the worker thread
    std::atomic<bool> m_abort{false};   // set by any thread, read by the worker between files
    std::atomic<bool> m_cancel{false};  // set by any thread, read by the worker between pieces
};
