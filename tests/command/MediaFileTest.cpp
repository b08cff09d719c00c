// Resolving media file names against the configured folders, with real
// files and folders made by the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/Settings.h"
#include "command/TaskEngine.h"

namespace {
// The three folder settings point into a fresh temporary root. It holds Script, Video with the
// subfolders sub and folder, and Image, with outside.mp4 beside them. The settings are
// process-wide, so TearDown puts the saved copy back.
class MediaFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        saved = *app::Config();
        base = root.path();
        app::EditConfig([&](AppSettings& c) {
            c.scriptPath = base + "/Script";
            c.videoPath = base + "/Video";
            c.imagePath = base + "/Image";
        });
        for (const char* f : {"Script", "Video/sub", "Video/folder", "Image"})
            ASSERT_TRUE(QDir().mkpath(base + "/" + f));
        for (const char* f : {"Video/clip.mp4", "Video/sub/inner.mp4", "outside.mp4",
                              "Script/show.TXT", "Image/logo.png"})
            Touch(base + "/" + f);
    }
    void TearDown() override { app::SetConfig(saved); }
    // An ASSERT failure inside this void helper ends only the helper, so the test carries on with
    // the file missing.
    static void Touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    QTemporaryDir root;
    QString base;
    AppSettings saved;
};

// The folder argument is a setting's key name, and an unknown key finds nothing. The name is
// cleaned of "//", "." and "..", and the result may leave the folder, as ../outside.mp4 shows. The
// suffix is always added, so "show.TXT" looks for show.TXT.TXT.
TEST_F(MediaFile, Table) {
    const struct {
        QString name;
        QString folder;
        QString suffix;
        QString expected;  // relative to the temporary root; empty = not found
    } cases[] = {
        {"clip.mp4", "VideoPath", "", "Video/clip.mp4"},
        {"sub/inner.mp4", "VideoPath", "", "Video/sub/inner.mp4"},
        {"sub//inner.mp4", "VideoPath", "", "Video/sub/inner.mp4"},
        {"sub/../clip.mp4", "VideoPath", "", "Video/clip.mp4"},
        {"./clip.mp4", "VideoPath", "", "Video/clip.mp4"},
        {"../outside.mp4", "VideoPath", "", "outside.mp4"},
        {"show", "ScriptPath", ".TXT", "Script/show.TXT"},
        {"logo.png", "ImagePath", "", "Image/logo.png"},
        {"clip.mp4", "ImagePath", "", ""},  // the folder matters
        {"folder", "VideoPath", "", ""},    // a directory is no media file
        {"sub", "VideoPath", "", ""},
        {"missing.mp4", "VideoPath", "", ""},
        {"", "VideoPath", "", ""},  // the folder itself
        {"show.TXT", "ScriptPath", ".TXT", ""},
        {"clip.mp4", "NoSuchPath", "", ""},  // unknown folder key
    };
    for (const auto& c : cases) {
        const QString got =
            TaskEngine::ResolveMediaFile(*app::Config(), c.name, c.folder, c.suffix);
        // An empty expectation stays an empty QString; any other is compared in the platform's
        // native separators.
        const QString want = c.expected.isEmpty() ? QString() : base + "/" + c.expected;
        EXPECT_EQ(got, QDir::toNativeSeparators(want)) << c.name.toStdString();
    }
}

TEST_F(MediaFile, AbsoluteNamesIgnoreTheFolder) {
    // An absolute name ignores the folder key but is cleaned the same way and still gets the
    // suffix, and a directory is still refused.
    const QString abs = base + "/Video/sub/../clip.mp4";
    EXPECT_EQ(TaskEngine::ResolveMediaFile(*app::Config(), abs, "ImagePath", ""),
              base + "/Video/clip.mp4");
    EXPECT_EQ(TaskEngine::ResolveMediaFile(*app::Config(), base + "/Video/folder", "VideoPath", ""),
              QString());
    EXPECT_EQ(
        TaskEngine::ResolveMediaFile(*app::Config(), base + "/Script/show", "VideoPath", ".TXT"),
        base + "/Script/show.TXT");
}

TEST_F(MediaFile, RelativeNamesNeedAConfiguredFolder) {
    // Clearing videoPath stops only relative names; an absolute name resolves as before.
    app::EditConfig([&](AppSettings& c) { c.videoPath.clear(); });
    EXPECT_EQ(TaskEngine::ResolveMediaFile(*app::Config(), "clip.mp4", "VideoPath", ""), QString());
    EXPECT_EQ(
        TaskEngine::ResolveMediaFile(*app::Config(), base + "/Video/clip.mp4", "VideoPath", ""),
        base + "/Video/clip.mp4");
}

TEST_F(MediaFile, FollowsTheCurrentSetting) {
    ASSERT_NE(TaskEngine::ResolveMediaFile(*app::Config(), "clip.mp4", "VideoPath", ""), QString());
    // The settings passed in are read at each call, so pointing VideoPath at the Image folder
    // loses clip.mp4 and finds logo.png.
    app::EditConfig([&](AppSettings& c) { c.videoPath = base + "/Image"; });
    EXPECT_EQ(TaskEngine::ResolveMediaFile(*app::Config(), "clip.mp4", "VideoPath", ""), QString());
    EXPECT_EQ(TaskEngine::ResolveMediaFile(*app::Config(), "logo.png", "VideoPath", ""),
              base + "/Image/logo.png");
}
}  // namespace

// A script's suffix matches in any case; the exact ".TXT" wins when both
// exist, the stem itself must match exactly, and a directory never counts.
TEST_F(MediaFile, ScriptSuffixMatchesInAnyCase) {
    // Both.TXT beside Both.txt tests the preference for the exact suffix. "[odd]*" must match its
    // brackets and star literally, and Two has no exact match.
    for (const char* f :
         {"Script/lower.txt", "Script/Both.TXT", "Script/Both.txt", "Script/mixed.tXt",
          "Script/[odd]*.txt", "Script/Two.Txt", "Script/Two.tXT"})
        Touch(base + "/" + f);
    // A directory named dir.txt must not satisfy the name "dir".
    ASSERT_TRUE(QDir().mkpath(base + "/Script/dir.txt"));
    // The stem is compared exactly, so LOWER and Lower fail, "low" is no prefix match, and
    // "lower.txt" would need lower.txt.TXT. For Two, Two.Txt precedes Two.tXT by character code,
    // since 'T' sorts before 't'.
    const struct {
        QString name;
        QString expected;  // relative to the temporary root; empty = not found
    } cases[] = {
        {"lower", "Script/lower.txt"},
        {"Both", "Script/Both.TXT"},
        {"mixed", "Script/mixed.tXt"},
        {"[odd]*", "Script/[odd]*.txt"},
        {"Two", "Script/Two.Txt"},  // the first in name order
        {"LOWER", ""},
        {"Lower", ""},
        {"dir", ""},
        {"low", ""},
        {"lower.txt", ""},
    };
    for (const auto& c : cases) {
        const QString got =
            TaskEngine::ResolveMediaFile(*app::Config(), c.name, "ScriptPath", ".TXT");
        const QString want = c.expected.isEmpty() ? QString() : base + "/" + c.expected;
        EXPECT_EQ(got, QDir::toNativeSeparators(want)) << c.name.toStdString();
    }
}
