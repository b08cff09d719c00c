// The folder an uploaded file goes to, by its suffix: scripts, then videos,
// then images, a later list winning, without regard to case.

#include <gtest/gtest.h>

#include "web/UploadReceiver.h"

TEST(UploadFolders, TheSuffixChoosesTheFolderAndALaterListWins) {
    web::UploadFolders folders;
    folders.scripts = "/s";
    folders.videos = "/v";
    folders.images = "/i";
    folders.scriptSuffixes = {"TXT"};
    folders.videoSuffixes = {"MP4", "TXT"};
    folders.imageSuffixes = {"PNG", "MP4"};
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"a.png", "/i"},   {"a.PnG", "/i"},   {"a.mp4", "/i"}, {"a.txt", "/v"},
        {"a.b.TXT", "/v"}, {"a.txt.doc", ""}, {"README", ""},  {"a.", ""},
        {".png", "/i"},    {"a.png.", ""},    {"a.tx", ""},    {"a.txtx", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(web::UploadFolderFor(folders, c.name).toStdString(), c.folder) << c.name;
    folders.videoSuffixes.clear();
    folders.imageSuffixes.clear();
    EXPECT_EQ(web::UploadFolderFor(folders, "show.Txt").toStdString(), "/s");
}
