#pragma once
// What one "/FileUpload" request does with the parts of its multipart body,
// as the HTTP library hands them over: each part's header (its file name)
// and then its data, chunk by chunk, straight into a temporary file in the
// folder the name's suffix chooses (web/UploadFile.h).
//
// All state belongs to one request: two uploads at once never share a file
// or a result. Every failure is kept until the end of the request, when
// Finish turns it into the reply; after a failure the rest of the body is
// still read (and dropped), so that the browser gets the reply instead of a
// connection cut while it sends. Only shutdown stops the reading at once.
//
// Names: a file name must be a bare name (web/WebNames.h). A browser that
// sends a path ("C:\fakepath\clip.mp4") is refused, never cut down to its
// last component: the name stored is always the name sent.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "web/UploadFile.h"

namespace web {
// Where uploaded files go: a folder per kind and the suffixes of each kind
// (upper case, without the dot).
struct UploadFolders {
    QString scripts, videos, images;
    QStringList scriptSuffixes, videoSuffixes, imageSuffixes;
};

// The folders of the program's settings and the suffix lists built at
// start-up. Any thread.
UploadFolders CurrentUploadFolders();

// The folder for file `name`: the suffix (after the last ".") compared
// without regard to case with the script, then the video, then the image
// suffixes; a later match wins. Empty when no list has it.
QString UploadFolderFor(const UploadFolders& folders, const QString& name);

struct UploadReply {
    int status = 200;
    std::string text;
};

class UploadReceiver {
  public:
    static constexpr uint64_t kLargestBody = 104857600;

    // `shuttingDown` is asked before every part and chunk.
    UploadReceiver(UploadFolders folders, std::function<bool()> shuttingDown);

    // A part begins; `fileName` as the browser sent it (empty: none). False
    // stops the reading (shutdown only).
    bool OnPart(const std::string& fileName);
    // A chunk of the current part's data. False stops the reading
    // (shutdown, or a body beyond kLargestBody).
    bool OnData(const char* data, size_t size);
    // The end of the request: `bodyRead` tells whether the library read the
    // whole body and found it well-formed, `libraryStatus` the status it set
    // (413 for a body over its limit). Stores the last file and tells the
    // reply; anything not stored is removed.
    UploadReply Finish(bool bodyRead, int libraryStatus);

  private:
    void Fail(int status, std::string text);
    void Store();

    const UploadFolders m_folders;
    const std::function<bool()> m_shuttingDown;
    UploadFile m_file;        // the current part's file, while it is written
    QString m_name;           // the current part's file name
    UploadReply m_failure;    // status 200: none yet; else the first failure
    uint64_t m_received = 0;  // data bytes of every part so far
    int m_stored = 0;         // files put in place
    bool m_cutShort = false;  // stopped by shutdown
    bool m_tooLarge = false;  // stopped beyond kLargestBody
};
}  // namespace web
