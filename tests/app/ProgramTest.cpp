// The real program, started headless: start-up lines, the single-instance
// guard, the orderly end on SIGTERM (also with a read-only configuration
// file) and the critical-popup helper.

#include <fcntl.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "support/Program.h"

namespace {
// Returns the SHA-256 digest of the whole file, or an empty array when the file cannot be opened.
// The cases compare digests taken before and after an action to show the file was not rewritten,
// and they first assert that the "before" digest is not empty, so an unreadable file fails rather
// than comparing two empty results as equal.
QByteArray FileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Keeps a file unwritable while it lives: no write permission and, for root
// (whom permissions do not stop), the immutable attribute, which refuses
// writes and a rename over the file to everyone.
class ReadOnlyFile {
  public:
    // Removes write permission first. Only when that succeeds and the effective user is root does
    // it also set the immutable flag. In that case Ok reports the result of this second step, so a
    // file system that refuses the flag makes Ok false.
    explicit ReadOnlyFile(const QString& path) : m_path(path) {
        m_ok = QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (m_ok && ::geteuid() == 0)
            m_ok = m_immutable = SetImmutable(true);
    }
    // Undoes the constructor in reverse order. It clears the immutable flag only if this object
    // set it, then sets owner read-write plus group and other read, whatever the permissions were
    // before the lock.
    ~ReadOnlyFile() {
        if (m_immutable)
            SetImmutable(false);
        QFile::setPermissions(
            m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    bool Ok() const { return m_ok; }

  private:
    // Opens the file read-only only to obtain a descriptor for the inode-flag ioctls. It returns
    // false if the open or either ioctl fails, and it closes the descriptor on every path after a
    // successful open.
    bool SetImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        // If reading the flags fails, the && below skips the write. The zero-initialised flags are
        // then never stored, so other inode attributes cannot be cleared by accident.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
};
}  // namespace

// One program for the whole group; the cases observe it in turn.
class ProgramTest : public ::testing::Test {
  protected:
    // Starts one process shared by all ProgramTest cases. The Application thread line is the start
    // signal. The later wait for "Checking clock events" makes sure start-up has gone far enough
    // before any case inspects the output.
    static void SetUpTestSuite() {
        program = new ProgramInstance();
        ASSERT_TRUE(program->Start("System thread starting: Application"))
            << program->Output().toStdString();
        ASSERT_TRUE(program->WaitForLine("Checking clock events"))
            << program->Output().toStdString();
    }
    // Runs after the last ProgramTest case. The pointer is reset to null so that a later setup of
    // this suite creates a fresh instance.
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }
    static ProgramInstance* program;
};
ProgramInstance* ProgramTest::program = nullptr;

TEST_F(ProgramTest, LogsTheStartUpLinesOnStandardError) {
    QString out = program->Output();
    for (const char* line :
         {" INFO: Quilvane Version 1.0.0.0 is starting", " INFO: Application Path: ",
          " INFO: GUI Framework: Qt 6.", " INFO: Home Directory: ", " INFO: Process Priority: 0x",
          " INFO: Detected 1 monitors", " INFO: Monitor 1 (NAME:[",
          " INFO: System thread starting: Application", " INFO: Detected 0 audio devices"})
        EXPECT_TRUE(out.contains(line)) << line;
    // The socket library named is the one the program runs with.
    const QString sockets = QStringLiteral(" INFO: Detected GNU C Library Version %1\n")
                                .arg(QString::fromLatin1(gnu_get_libc_version()));
    // The expected version comes from gnu_get_libc_version in the test process, so the check
    // follows the C library actually loaded. The trailing newline makes the match cover the whole
    // version rather than a prefix.
    EXPECT_TRUE(out.contains(sockets)) << sockets.toStdString();
    // One match is enough: it shows that log lines carry a [HH:MM:SS.mmm] timestamp, then two
    // spaces, then the level.
    EXPECT_TRUE(out.contains(QRegularExpression(R"(\[\d\d:\d\d:\d\d\.\d\d\d\]  INFO: )")));
    // Each worker is fully started before the next: master, network, system engine.
    ASSERT_TRUE(program->WaitForLine("System thread starting: Script"));
    out = program->Output();
    // Start order is read from the positions of the first occurrences of each line in the
    // accumulated output.
    int master = out.indexOf("System thread starting: Application");
    int network = out.indexOf("System thread starting: Network");
    int script = out.indexOf("System thread starting: Script");
    EXPECT_LT(master, network);
    EXPECT_LT(network, script);
    // The audio-device line is printed by the master thread's start hook. Seeing it before the
    // Network start line shows that the hook finished before the next worker began.
    EXPECT_LT(out.indexOf("Detected 0 audio devices"), network)
        << "the master's start hook ran first";
}

// Starts a second copy with the same home directory and a runtime directory derived from it, so
// the single-instance guard should find the copy that is already running.
TEST_F(ProgramTest, SecondInstanceExitsWithMinusOneAndLeavesTheConfigurationAlone) {
    const QByteArray before = FileHash(program->IniPath());
    ASSERT_FALSE(before.isEmpty());
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", program->Home());
    env.insert("XDG_RUNTIME_DIR", program->Home() + "/../run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILVANE_NONINTERACTIVE", "1");
    second.setProcessEnvironment(env);
    second.start(ProgramInstance::ProgramPath(), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    // Exit code 255 is how an exit value of -1 shows up in a process status, since only the low 8
    // bits are kept.
    EXPECT_EQ(second.exitCode(), 255);
    QString err = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(err.contains(
        "MESSAGE BOX [Critical Application Error]: The application is already running!"))
        << err.toStdString();
    // No "System thread starting" line means the guard refused the second copy before it started
    // any worker thread.
    EXPECT_FALSE(err.contains("System thread starting"));
    // An equal digest shows that the refused copy did not rewrite the shared configuration file.
    EXPECT_EQ(FileHash(program->IniPath()), before);
    EXPECT_TRUE(program->Running());
}

// This case ends the shared process, so it must run after the other ProgramTest cases. googletest
// runs cases in definition order unless shuffling is turned on.
TEST_F(ProgramTest, TerminateEndsThroughTheOrderlyExitWithCodeZero) {
    ASSERT_TRUE(program->Running());
    EXPECT_EQ(program->Terminate(), 0);
    QString out = program->Output();
    // Inputs stop first, the master thread last.
    int script = out.indexOf("System thread completed: Script");
    int network = out.indexOf("System thread completed: Network");
    int master = out.indexOf("System thread completed: Application");
    // Only the Script position is checked against -1. The two greater-than checks that follow then
    // require the Network and Application lines to be present as well.
    EXPECT_GE(script, 0);
    EXPECT_GT(network, script);
    EXPECT_GT(master, network);
    EXPECT_TRUE(out.contains("System thread finished: Application"));
    EXPECT_TRUE(out.contains(" INFO: Quilvane Version 1.0.0.0 is finished"));
    EXPECT_FALSE(out.contains("terminated"));
    // The orderly exit saved the window state.
    QFile ini(program->IniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray text = ini.readAll();
    // Both sections appear only because the orderly exit saved the window state to the
    // configuration file.
    EXPECT_TRUE(text.contains("[MainWindow]"));
    EXPECT_TRUE(text.contains("[LogWindow]"));
}

// Uses its own process rather than the shared one, because it locks the configuration file and
// ends the program.
TEST(ProgramSettings, AReadOnlyConfigurationFileIsReportedOnceAndTheProgramEndsCleanly) {
    ProgramInstance run;
    ASSERT_TRUE(run.Start("Checking clock events")) << run.Output().toStdString();
    // The file is locked only after start-up, so only the saves made at exit are refused.
    ReadOnlyFile lock(run.IniPath());
    if (!lock.Ok())
        GTEST_SKIP() << "this file system cannot make the file unwritable for root";
    const QByteArray before = FileHash(run.IniPath());
    // The exit saves the window state, and the configuration once more.
    EXPECT_EQ(run.Terminate(), 0);
    const QString out = run.Output();
    // The exit saves twice, but exactly one warning is expected, naming the full path. The next
    // check shows that no other wording of the warning appears either.
    EXPECT_EQ(run.CountLines("WARN: Unable to write configuration file " + run.IniPath()), 1)
        << out.toStdString();
    EXPECT_EQ(run.CountLines("Unable to write configuration file"), 1);
    EXPECT_TRUE(out.contains(" INFO: Quilvane Version 1.0.0.0 is finished"));
    // The unchanged digest shows that the refused saves did not replace the file by any route.
    EXPECT_EQ(FileHash(run.IniPath()), before);
}

TEST(ProgramBroadcast, TheLogBroadcastStaysOnTheTestsLoopbackPort) {
    // The program's broadcast target is the test's own port (Program.h sets
    // QUILVANE_LOG_BROADCAST): the lines arrive there, the last one after the
    // window stopped showing lines.
    ProgramInstance::Options options;
    options.application["LogBroadcast"] = "true";
    ProgramInstance run(options);
    ASSERT_TRUE(run.Start("Checking clock events")) << run.Output().toStdString();
    // Reads broadcast datagrams until one equals the text exactly. Each read waits up to 10
    // seconds, and the lambda returns false once a read times out. Every datagram read is used up,
    // so the waits must follow the order in which the lines are sent.
    auto waitFor = [&](const QByteArray& text) {
        while (const std::optional<QByteArray> d = run.NextBroadcast(10000))
            if (*d == text)
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor("Quilvane Version 1.0.0.0 is starting"));
    EXPECT_TRUE(waitFor("System thread starting: Application"));
    EXPECT_EQ(run.Terminate(), 0);
    // The "finished" line is still broadcast after Terminate returns, so reading continues after
    // the process has ended.
    EXPECT_TRUE(waitFor("Quilvane Version 1.0.0.0 is finished"));
}

TEST(MessageBoxProgram, ShowsOneBoxFromItsArguments) {
    QProcess box;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILVANE_NONINTERACTIVE", "1");
    box.setProcessEnvironment(env);
    // With QUILVANE_NONINTERACTIVE set, the helper is expected to report the box on standard error
    // as "MESSAGE BOX [title]: text" and exit with 0. The third argument does not appear in that
    // line.
    box.start(QStringLiteral(QUILVANE_BUILD_DIR "/quilvane-msgbox"),
              {"Quilvane Critical Exception", "Something broke", "266256"});
    ASSERT_TRUE(box.waitForFinished(10000));
    EXPECT_EQ(box.exitCode(), 0);
    // trimmed removes the line ending, so the comparison covers exactly one message line.
    EXPECT_EQ(QString::fromUtf8(box.readAllStandardError()).trimmed(),
              "MESSAGE BOX [Quilvane Critical Exception]: Something broke");
}
