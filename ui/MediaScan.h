#pragma once
// Finding media files for import and export: the classification of a file
// by its suffix, and a scan that walks folders on a thread of its own so
// that a drive with thousands of files never holds up the main thread (nor
// the web's queries, which wait for the main thread).
//
// The scan thread owns the entry list until the thread has finished; the
// main thread reads it only after `done`. The count of files found and the
// cancel flag are atomic and may be read or set from any thread.

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>

// One media file found.
struct MediaEntry {
    QChar type;       // 'V' video, 'I' image, 'S' script
    QString path;     // absolute, native separators
    QString name;     // file name
    qint64 size = 0;  // bytes
    QDateTime modified;
};

// 'I' when the suffix (any case) is in the image list, else 'V' for the
// video list, else 'S' for the script list; a null QChar when none.
QChar ClassifyMedia(const QString& fileName);
// Whether the suffix (any case) of `fileName` is in the list of `type`.
bool HasMediaSuffix(const QString& fileName, QChar type);

// One folder to walk: every subfolder too (symbolic links to folders are
// not followed), or its top level only. With a `type`, only files of that
// type are taken.
struct ScanFolder {
    QString path;
    bool recursive = true;
    QChar type;  // null: any media type
};

class MediaScan : public QThread {
    Q_OBJECT
  public:
    explicit MediaScan(QList<ScanFolder> folders, QObject* parent = nullptr);
    // Cancels the walk and waits for the thread, which never waits for anyone.
    ~MediaScan() override;

    // Any thread: files found so far; stops the walk soon after.
    int Found() const { return m_found.load(); }
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel.load(); }
    // Main thread, after `done`: the entries in the order the walk found them.
    const QList<MediaEntry>& Entries() const { return m_entries; }

  signals:
    // Emitted by the scan thread when the walk ended (also when cancelled).
    void done();

  protected:
    void run() override;

  private:
    void Walk(const ScanFolder& folder);

    const QList<ScanFolder> m_folders;  // fixed at construction
    QList<MediaEntry> m_entries;        // scan thread until `done`, then main thread
    std::atomic<int> m_found{0};
    std::atomic<bool> m_cancel{false};
};
