/*
 * Handles one multipart upload as a sequence of calls: OnPart commits the previous part's file and
 * opens the next, OnData streams chunks into it, and Finish turns the first recorded failure, or
 * success, into the reply. Fail keeps only the first failure and drops the file in progress, while
 * files already committed stay in place. Every chunk counts toward kLargestBody even after a
 * failure, so the data read and dropped is still bounded.
 */
#include "web/UploadReceiver.h"

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"
#include "web/WebNames.h"

namespace web {
namespace {
const char* const kTooLarge = "Upload larger than 104857600 bytes";
}  // namespace

UploadFolders CurrentUploadFolders() {
    // Copies the folders and suffix lists by value, so a request keeps the values it started with.
    const std::shared_ptr<const AppSettings> config = app::Config();
    UploadFolders folders;
    folders.scripts = config->scriptPath;
    folders.videos = config->videoPath;
    folders.images = config->imagePath;
    // Built once at start-up, before the web server starts; read-only since.
    folders.scriptSuffixes = app::scriptExtensions;
    folders.videoSuffixes = app::videoExtensions;
    folders.imageSuffixes = app::imageExtensions;
    return folders;
}

QString UploadFolderFor(const UploadFolders& folders, const QString& name) {
    // "show.Clip.mp4" takes the suffix "mp4"; a name without a dot gets no folder.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString suffix = name.mid(dot + 1);
    QString folder;
    if (folders.scriptSuffixes.contains(suffix, Qt::CaseInsensitive))
        folder = folders.scripts;
    if (folders.videoSuffixes.contains(suffix, Qt::CaseInsensitive))
        folder = folders.videos;
    if (folders.imageSuffixes.contains(suffix, Qt::CaseInsensitive))
        folder = folders.images;
    return folder;
}

UploadReceiver::UploadReceiver(UploadFolders folders, std::function<bool()> shuttingDown)
    : m_folders(std::move(folders)), m_shuttingDown(std::move(shuttingDown)) {}

void UploadReceiver::Fail(int status, std::string text) {
    m_file.Discard();
    // A later Fail, such as the 503 of a shutdown after a refused part, leaves the first reply in
    // place.
    if (m_failure.status == 200)
        m_failure = {status, std::move(text)};
}

void UploadReceiver::Store() {
    QString error;
    // No file is open before the first part or after a part was refused, so nothing is stored
    // then.
    if (!m_file.IsOpen())
        return;
    if (!m_file.Commit(&error))
        return Fail(500, error.toStdString());
    ++m_stored;
    SystemLog(QtInfoMsg, "File upload completed: %1", m_name);
}

bool UploadReceiver::OnPart(const std::string& fileName) {
    if (m_shuttingDown()) {
        m_cutShort = true;
        return false;
    }
    // After a failure the name is no longer updated, so the final failure log names the part that
    // failed.
    if (m_failure.status != 200)
        return true;
    Store();  // the part before this one has all its data
    m_name = QString::fromStdString(fileName);
    if (m_name.isEmpty()) {
        Fail(422, "Missing file name.");
    } else if (!IsBareName(m_name)) {
        Fail(400, "Invalid file name");
    } else if (const QString folder = UploadFolderFor(m_folders, m_name); folder.isEmpty()) {
        Fail(415, "Unsupported file type.");
    } else if (QString error; !m_file.Open(folder, m_name, &error)) {
        Fail(500, error.toStdString());
    } else {
        SystemLog(QtInfoMsg, "File upload starting: %1", m_name);
    }
    return true;
}

bool UploadReceiver::OnData(const char* data, size_t size) {
    if (m_shuttingDown()) {
        m_cutShort = true;
        return false;
    }
    m_received += size;
    if (m_received > kLargestBody) {
        m_tooLarge = true;
        return false;
    }
    // The data of a refused part is read and dropped here.
    if (m_failure.status != 200 || !m_file.IsOpen())
        return true;
    if (!m_file.Write(data, size)) {
        SystemLog(QtInfoMsg, "Disk write failure: %1", m_name);
        Fail(500, "Disk write failure.");
    }
    return true;
}

UploadReply UploadReceiver::Finish(bool bodyRead, int libraryStatus) {
    if (m_cutShort)
        Fail(503, "Server shutting down");
    else if (m_tooLarge || libraryStatus == 413)
        Fail(413, kTooLarge);
    else if (!bodyRead)
        Fail(400, "Invalid multipart/form-data body");
    else if (m_failure.status == 200)
        Store();
    // A well-formed body that held no file part at all ends here.
    if (m_failure.status == 200 && m_stored == 0)
        Fail(422, "Missing file name.");
    if (m_failure.status != 200) {
        m_file.Discard();
        SystemLog(QtWarningMsg, "File upload failure: %1", m_name);
        return m_failure;
    }
    return {200, "Content upload finished"};
}
}  // namespace web
