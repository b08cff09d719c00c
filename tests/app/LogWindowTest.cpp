// The log window as the program uses it: levels, broadcast datagrams, order
// of lines from many threads, the line cap, odd text, saving.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/LogWindow.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/Wait.h"
#include "tests/inputs/UdpClient.h"

namespace {

class LogWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<LogWindow>();
        logcore::SetForwarding(true);
        logcore::OpenBroadcastSocket("127.0.0.1", receiver.Port());
    }
    void TearDown() override {
        logcore::SetBroadcast(false);
        logcore::SetDebug(true);
        logcore::SetForwarding(true);
        window.reset();
    }
    // Long enough for a burst's batch and the window's call for more.
    void Settle() { testwait::Pump(3 * LogWindow::kBatchInterval); }
    QStringList ViewLines() {
        QStringList out;
        for (QTextBlock b = window->View()->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().isEmpty())
                out << b.text();
        return out;
    }

    // The next broadcast datagram, empty when none came in time.
    QByteArray Next(int timeoutMs = 2000) {
        const std::optional<Datagram> d = receiver.Receive(timeoutMs);
        return d ? d->data : QByteArray();
    }

    // The log broadcast is pointed at this socket instead of
    // 255.255.255.255, so nothing leaves the machine.
    UdpClient receiver;
    std::unique_ptr<LogWindow> window;
};

}  // namespace

TEST_F(LogWindowTest, DebugIsHiddenInTheViewButStillBroadcast) {
    window->SetBroadcast(true);
    window->SetDebug(false);
    SystemLog(QtDebugMsg, "quiet detail %1", 7);
    SystemLog(QtInfoMsg, "visible line");
    Settle();
    EXPECT_EQ(Next(), QByteArray("quiet detail 7"));
    EXPECT_EQ(Next(), QByteArray("visible line"));
    QStringList lines = ViewLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("]  INFO: visible line")) << lines[0].toStdString();
    window->SetDebug(true);
    SystemLog(QtDebugMsg, "now shown");
    Settle();
    EXPECT_TRUE(ViewLines().last().endsWith("] DEBUG: now shown"));
}

TEST_F(LogWindowTest, BroadcastOffSendsNothing) {
    window->SetBroadcast(false);
    SystemLog(QtInfoMsg, "not on the wire");
    Settle();
    EXPECT_TRUE(Next(200).isEmpty());
}

TEST_F(LogWindowTest, NonAsciiTextIsBroadcastAsItsFullUtf8Bytes) {
    window->SetBroadcast(true);
    const QString text = QString::fromUtf8("Bühne 3 – Grüße ✓ 日本語 🎬");
    SystemLog(QtWarningMsg, text);
    EXPECT_EQ(Next(), text.toUtf8());
    // A long line goes out whole as one datagram.
    QString longText(20000, QChar(0x00E9));
    SystemLog(QtInfoMsg, longText);
    EXPECT_EQ(Next().size(), 40000);
}

TEST_F(LogWindowTest, OddTextIsShownAndBroadcastWithoutHarm) {
    window->SetBroadcast(true);
    QString odd = QStringLiteral("ctl:") + QChar(0x01) + QChar('\t') + QChar(0x1B) + "[31m";
    odd += QChar(0xD800);  // lone high surrogate
    odd += "end";
    odd += QChar(0xDC00);  // lone low surrogate
    SystemLog(QtCriticalMsg, odd);
    // Control characters go out as they are, each lone surrogate as U+FFFD.
    EXPECT_EQ(Next(), QByteArray("ctl:\x01\t\x1b[31m"
                                 "\xEF\xBF\xBD"
                                 "end"
                                 "\xEF\xBF\xBD"));
    Settle();
    ASSERT_FALSE(ViewLines().isEmpty());
    EXPECT_TRUE(ViewLines().last().contains("ERROR: ctl:"));
}

TEST_F(LogWindowTest, ALineLongerThanOneDatagramIsShownWholeAndBroadcastCutAtACharacter) {
    // 100000 characters of one kind each; the cut backs off to the start of
    // the character that would be split at 65507 bytes.
    struct Case {
        const char* name;
        QString unit;  // one character (two UTF-16 units for the emoji)
        int bytes;     // of the datagram
    } cases[] = {
        {"ASCII", QStringLiteral("x"), 65507},
        {"two-byte", QString(QChar(0x00E9)), 65506},
        {"three-byte", QString(QChar(0x20AC)), 65505},
        {"four-byte", QString::fromUtf8("\xF0\x9F\x8E\xAC"), 65504},
    };
    window->SetBroadcast(true);
    for (const Case& c : cases) {
        const QString text = c.unit.repeated(100000 / c.unit.size());
        ASSERT_EQ(text.size(), 100000);
        SystemLog(QtInfoMsg, text);
        const QByteArray wire = Next();
        ASSERT_EQ(wire.size(), c.bytes) << c.name;
        EXPECT_EQ(wire, text.toUtf8().left(c.bytes)) << c.name;
        EXPECT_TRUE(QString::fromUtf8(wire).toUtf8() == wire) << c.name << ": split character";
    }
    Settle();
    const QStringList lines = ViewLines();
    ASSERT_EQ(lines.size(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < lines.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_TRUE(lines[i].endsWith(" INFO: " + c.unit.repeated(100000 / c.unit.size())))
            << c.name << ": not shown whole";
    }
}

TEST_F(LogWindowTest, TheBroadcastTargetCanBeSetInTheEnvironment) {
    const QByteArray saved = qgetenv(logcore::kBroadcastVariable);
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv(logcore::kBroadcastVariable, value); }
    } restore{saved};
    window.reset();
    qputenv(logcore::kBroadcastVariable, "127.0.0.1:" + QByteArray::number(receiver.Port()));
    window = std::make_unique<LogWindow>();
    window->SetBroadcast(true);
    SystemLog(QtInfoMsg, "to the named port");
    EXPECT_EQ(Next(), QByteArray("to the named port"));
    Settle();  // shown by this window, not the next one
    // A value that is not a target keeps the log off the network altogether.
    window.reset();
    qputenv(logcore::kBroadcastVariable, "broadcast:6767");
    window = std::make_unique<LogWindow>();
    window->SetBroadcast(true);
    SystemLog(QtInfoMsg, "nowhere");
    Settle();
    const QStringList lines = ViewLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(
        " WARN: Invalid QUILVANE_LOG_BROADCAST value: broadcast:6767 (log broadcast off)"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" INFO: nowhere"));
    EXPECT_TRUE(Next(200).isEmpty());
}

TEST_F(LogWindowTest, LinesOfEachThreadKeepTheirOrder) {
    constexpr int kThreads = 8, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) SystemLog(QtInfoMsg, "T%1 L%2", t, i);
        });
    for (auto& th : threads) th.join();
    Settle();
    std::vector<int> next(kThreads, 0);
    int seen = 0;
    for (const QString& line : ViewLines()) {
        int at = line.indexOf(" INFO: T");
        if (at < 0)
            continue;
        QStringList parts = line.mid(at + 7).split(' ');
        int t = parts[0].mid(1).toInt(), i = parts[1].mid(1).toInt();
        EXPECT_EQ(i, next[t]) << "thread " << t << " out of order";
        next[t] = i + 1;
        ++seen;
    }
    EXPECT_EQ(seen, kThreads * kLines);
}

TEST_F(LogWindowTest, ViewKeepsTheNewestHundredThousandLines) {
    constexpr int kExtra = 25;
    for (int i = 0; i < LogWindow::kMaxLines + kExtra; ++i) SystemLog(QtInfoMsg, "line %1", i);
    Settle();
    QTextDocument* doc = window->View()->document();
    EXPECT_EQ(doc->blockCount(), LogWindow::kMaxLines);
    EXPECT_TRUE(doc->firstBlock().text().endsWith(QStringLiteral("line %1").arg(kExtra)));
    EXPECT_TRUE(doc->lastBlock().text().endsWith(
        QStringLiteral("line %1").arg(LogWindow::kMaxLines + kExtra - 1)));
}

TEST_F(LogWindowTest, AfterTheEventLoopLinesAreOnlyBroadcast) {
    window->SetBroadcast(true);
    logcore::SetForwarding(false);
    SystemLog(QtInfoMsg, "Quilvane Version 1 is finished");
    Settle();
    EXPECT_EQ(Next(), QByteArray("Quilvane Version 1 is finished"));
    EXPECT_TRUE(ViewLines().isEmpty());
}

TEST_F(LogWindowTest, SavingToAProtectedPlaceReportsAndKeepsTheView) {
    SystemLog(QtInfoMsg, "keep me");
    Settle();
    const QString before = window->View()->toPlainText();
    EXPECT_FALSE(window->SaveTo("/proc/quilvane-not-writable/log.txt"));
    EXPECT_EQ(LastMessageBoxTitle(), "Save Log Error");
    EXPECT_TRUE(LastMessageBoxText().startsWith("Save Error: "));
    EXPECT_TRUE(LastMessageBoxText().endsWith("/proc/quilvane-not-writable/log.txt"));
    EXPECT_EQ(window->View()->toPlainText(), before);
}

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
}  // namespace

TEST_F(LogWindowTest, AWriteThatFailsAfterOpeningIsReportedAndKeepsTheOldFile) {
    for (int i = 0; i < 200; ++i) SystemLog(QtInfoMsg, "line %1 of a log longer than the limit", i);
    Settle();
    QTemporaryDir dir;
    const QString path = dir.path() + "/QuilvaneLog.txt";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the log saved yesterday\n");
    }
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok());
        EXPECT_FALSE(window->SaveTo(path));
    }
    EXPECT_EQ(LastMessageBoxTitle(), "Save Log Error");
    EXPECT_EQ(LastMessageBoxText(), QStringLiteral("Save Error: %1\n\n%2")
                                        .arg(QString::fromLocal8Bit(std::strerror(EFBIG)), path));
    EXPECT_EQ(ReadAll(path), QByteArray("the log saved yesterday\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"QuilvaneLog.txt"}));

    // With room again, the same save replaces the old file with the whole view.
    EXPECT_TRUE(window->SaveTo(path));
    EXPECT_EQ(ReadAll(path), (window->View()->toPlainText() + "\n").toUtf8());
    EXPECT_TRUE(ReadAll(path).contains("line 199 of a log longer than the limit"));
}

TEST_F(LogWindowTest, AFloodKeepsTheNewestWaitingLinesAndCountsTheRest) {
    // Nothing is shown while the main thread is busy (no events pumped here):
    // the waiting lines stop growing at the view's capacity.
    constexpr int kExtra = 7;
    for (int i = 0; i < LogWindow::kMaxLines + kExtra; ++i) SystemLog(QtInfoMsg, "flood %1", i);
    std::vector<logcore::PendingLine> waiting = logcore::TakePending();
    ASSERT_EQ(waiting.size(), static_cast<size_t>(LogWindow::kMaxLines) + 1);
    EXPECT_EQ(waiting.front().level, QtWarningMsg);
    EXPECT_EQ(waiting.front().text,
              QString("%1 log lines dropped: logged faster than they could be shown").arg(kExtra));
    EXPECT_EQ(waiting[1].text, QString("flood %1").arg(kExtra));
    EXPECT_EQ(waiting.back().text, QString("flood %1").arg(LogWindow::kMaxLines + kExtra - 1));
    EXPECT_TRUE(logcore::TakePending().empty()) << "the count is reported once";
}

TEST_F(LogWindowTest, ABurstIsShownInBatchesStampedWhenLogged) {
    auto shown = [&](const QString& text) {
        for (const QString& l : ViewLines())
            if (l.endsWith(": " + text))
                return l;
        return QString();
    };
    // The first line after a quiet spell is shown on the next turn of the loop.
    SystemLog(QtInfoMsg, "first");
    QCoreApplication::sendPostedEvents(window.get());
    EXPECT_FALSE(shown("first").isEmpty());
    // Lines logged straight after wait for the window to come back for them:
    // no call per line.
    SystemLog(QtInfoMsg, "second");
    QCoreApplication::sendPostedEvents(window.get());
    EXPECT_TRUE(shown("second").isEmpty());
    QThread::msleep(120);  // shown later, but with the time it was logged
    SystemLog(QtInfoMsg, "third");
    Settle();
    const QString second = shown("second"), third = shown("third");
    ASSERT_FALSE(second.isEmpty());
    ASSERT_FALSE(third.isEmpty());
    const QTime t2 = QTime::fromString(second.mid(1, 12), "hh:mm:ss.zzz");
    const QTime t3 = QTime::fromString(third.mid(1, 12), "hh:mm:ss.zzz");
    ASSERT_TRUE(t2.isValid() && t3.isValid()) << second.toStdString();
    EXPECT_GE(t2.msecsTo(t3), 100) << second.toStdString() << " / " << third.toStdString();
    // After the burst the window stops asking: the next line queues a call again.
    SystemLog(QtInfoMsg, "fourth");
    QCoreApplication::sendPostedEvents(window.get());
    EXPECT_FALSE(shown("fourth").isEmpty());
}
