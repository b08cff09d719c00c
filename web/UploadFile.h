#pragma once
// The file an upload writes: a fresh temporary file inside the target
// folder, renamed over "<folder>/<name>" only once every byte has arrived.
// Until then the file of that name, if there is one, stays as it was; a
// failed or abandoned upload leaves nothing behind.
//
// One object belongs to one request's worker; not shared.

#include <QString>
#include <cstddef>

namespace web {
class UploadFile {
  public:
    UploadFile() = default;
    // Discards a file that was not committed.
    ~UploadFile();
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    // Creates the temporary file in `folder` for the file `name` (a bare
    // name). False, with the file system's reason in `error`, when it
    // cannot be created.
    bool Open(const QString& folder, const QString& name, QString* error);
    bool IsOpen() const { return m_fd >= 0; }
    // The name given to Open.
    const QString& Name() const { return m_name; }

    // Stores all of `data`; false when the file system takes fewer bytes
    // (a full disk, a file size limit).
    bool Write(const char* data, size_t size);
    // Closes the file and puts it in place of "<folder>/<name>". False, with
    // the reason, when that fails; the temporary file is gone either way.
    bool Commit(QString* error);
    // Closes and removes the temporary file, if one is open.
    void Discard();

  private:
    int m_fd = -1;     // the temporary file, -1 when none is open
    QString m_temp;    // its path
    QString m_target;  // "<folder>/<name>"
    QString m_name;
};
}  // namespace web
