// The copy worker: one file after the other, each written whole or not at all.

#include "ui/FileCopyWorker.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Log.h"

namespace {
constexpr qint64 kPiece = 1 << 20;  // bytes read and written at a time

// Whether both paths name the same file (also through links or another
// spelling of the path).
bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
}  // namespace

FileCopyWorker::FileCopyWorker(QList<CopyJob> jobs, bool overwrite, Hook hook)
    : m_jobs(std::move(jobs)), m_overwrite(overwrite), m_hook(std::move(hook)) {}

void FileCopyWorker::startCopy() {
    const int total = static_cast<int>(m_jobs.size());
    m_total = total;
    for (int n = 1; n <= total; ++n) {
        if (m_abort) {
            emit aborted();
            return;
        }
        const CopyJob& job = m_jobs[n - 1];
        emit progress(100 * n / total, n, total, job.source, job.target);
        SystemLog(QtInfoMsg, "Copying %1 to %2", job.source, job.target);
        QString reason;
        if (CopyFile(job, n, &reason)) {
            ++m_copied;
            continue;
        }
        if (m_cancel) {  // given up half-way: neither copied nor failed
            emit aborted();
            return;
        }
        SystemLog(QtWarningMsg, "Error copying %1 to %2", job.source, job.target);
        SystemLog(QtDebugMsg, "%1", reason);
        ++m_failed;
    }
    emit finished();
}

bool FileCopyWorker::CopyFile(const CopyJob& job, int file, QString* reason) {
    if (m_hook)
        m_hook(*this, file, 0);
    const QString source = QDir::fromNativeSeparators(job.source);
    const QString target = QDir::fromNativeSeparators(job.target);
    if (!QFileInfo(source).isFile()) {
        *reason = QStringLiteral("The source is not a file");
        return false;
    }
    if (SameFile(source, target)) {
        *reason = QStringLiteral("The source and the destination are the same file");
        return false;
    }
    if (!m_overwrite && QFileInfo::exists(target)) {
        *reason = QStringLiteral("The destination exists");
        return false;
    }
    return WriteCopy(source, target, file, reason);
}

bool FileCopyWorker::WriteCopy(const QString& source, const QString& target, int file,
                               QString* reason) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = in.errorString();
        return false;
    }
    // Written beside the destination and renamed over it when complete; on
    // any failure the temporary file is removed and the destination is as it was.
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        *reason = out.errorString();
        return false;
    }
    qint64 bytes = 0;
    QByteArray piece;
    while (!in.atEnd()) {
        if (m_cancel) {
            out.cancelWriting();
            *reason = QStringLiteral("Cancelled");
            return false;
        }
        piece = in.read(kPiece);
        if (piece.isEmpty() && in.error() != QFileDevice::NoError) {
            *reason = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (out.write(piece) != piece.size()) {
            *reason = out.errorString();
            out.cancelWriting();
            return false;
        }
        bytes += piece.size();
        if (m_hook)
            m_hook(*this, file, bytes);
    }
    if (in.error() != QFileDevice::NoError) {
        *reason = in.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *reason = out.errorString();
        return false;
    }
    // The copy keeps the source's modification time, which the tabs show.
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
    return true;
}
