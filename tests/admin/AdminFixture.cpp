/*
 * Builds a private system tree for each test inside a temporary folder. admin::SetRoot points the
 * code under test at that folder, and XDG_CONFIG_HOME names a user folder inside it. An account
 * table, media folders and an INI settings file are created and wired into the app globals.
 * TearDown undoes the redirections, and the helpers map absolute paths under the root.
 */
#include "AdminFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "admin/SystemTree.h"
#include "app/Globals.h"
#include "app/Settings.h"

// Lets GoogleTest print QString values, quoted, in failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

void TreeTest::SetUp() {
    ASSERT_TRUE(root.isValid());
    admin::SetRoot(root.path());
    // The old value is saved so TearDown can restore it, or unset it when it was not set.
    savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/kiosk/.config");
    // The table lists the user kiosk, which the tests rely on as an existing account.
    Put("/etc/passwd",
        "root:x:0:0:root:/root:/bin/bash\nkiosk:x:1000:1000:Kiosk:/home/kiosk:/bin/bash\n");
    for (const char* f : {"Script", "Video", "Image"}) QDir().mkpath(At(QString("/media/") + f));
    settings = std::make_unique<QSettings>(At("/Quilvane.ini"), QSettings::IniFormat);
    app::settings = settings.get();
    app::productName = app::internalName = "Quilvane";
    app::EditConfig([&](AppSettings& c) {
        c.startScript.clear();
        c.scriptPath = At("/media/Script");
        c.videoPath = At("/media/Video");
        c.imagePath = At("/media/Image");
    });
    app::scriptExtensions = {"TXT"};
    log = std::make_unique<LogCapture>();
}

void TreeTest::TearDown() {
    log.reset();
    // The global pointer is cleared before the QSettings it points at is destroyed.
    app::settings = nullptr;
    settings.reset();
    admin::SetRoot("/");
    if (savedConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

QString TreeTest::At(const QString& absolute) const {
    // cleanPath removes the doubled slash; for example, root /tmp/r and /etc/passwd give
    // /tmp/r/etc/passwd.
    return QDir::cleanPath(root.path() + "/" + absolute);
}

void TreeTest::Put(const QString& absolute, const QString& text) const {
    const QString path = At(absolute);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text.toUtf8());
}

QString TreeTest::Text(const QString& absolute) const {
    QFile f(At(absolute));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool TreeTest::Exists(const QString& absolute) const {
    return QFileInfo::exists(At(absolute));
}

QStringList TreeTest::FilesIn(const QString& absolute) const {
    return QDir(At(absolute)).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
