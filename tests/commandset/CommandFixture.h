#pragma once
// Fixture of the command-set tests: two real stations in-process, the
// system engine, a media folder with generated clips, and command engines
// on channel 0 whose replies are read back from the log ("[cmd]: ...").

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QVector>
#include <memory>

#include "command/TaskEngine.h"
#include "support/LogCapture.h"
#include "tests/command/QtPrinters.h"
#include "tests/commandset/StationSet.h"

class ImageWindow;

// Stands in for the main window: records what is posted to it.
class MainWindowProbe : public QObject {
    Q_OBJECT
  public:
    struct Post {
        uint code;
        quintptr wParam;
        qintptr lParam;
    };
    QVector<Post> posts;
  public slots:
    void handle_PostMessage(uint code, quintptr wParam, qintptr lParam) {
        posts.push_back({code, wParam, lParam});
    }
};

class CommandSetTest : public ::testing::Test {
  protected:
    static constexpr int kScreens = 2;
    static inline const QColor kWipe{32, 64, 96};  // "#204060"

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    struct Outcome {
        QStringList replies;        // reply lines of the command
        QStringList handling;       // "Handling ..." lines logged meanwhile
        bool handlingFirst = true;  // no "Handling" line came after the reply
    };
    // Runs the line on channel 0 as the script "cmd" would, on the engine
    // with the fixed screen `fixed` (0: the system engine's way).
    Outcome Run(const QByteArray& line, int fixed = 0);
    // The one reply of the line ("<n replies>" when not exactly one).
    QString Reply(const QByteArray& line, int fixed = 0);

    PlayStation* Screen(int n) const { return stations->Screen(n); }
    ImageWindow* Overlay(int n) const;
    static QString Media(const QString& relative) { return media->Path(relative); }

    // Plays a file with the play command on the screen and waits for its picture.
    void PlayAndWait(int screen, const QByteArray& file, const QColor& colour,
                     const QByteArray& options = QByteArray());

    static std::unique_ptr<testenv::MediaFolder> media;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<testenv::StationSet> stations;
    MainWindowProbe mainWindow;

  private:
    TaskEngine m_engines[kScreens + 1] = {TaskEngine(0), TaskEngine(1), TaskEngine(2)};
};

// Colours of the generated clips and pictures.
namespace colours {
inline const QColor kIntro = clips::Green1s().colour;
inline const QColor kRed = clips::Red2s().colour;
inline const QColor kBlue = clips::Blue3s().colour;
inline const QColor kLogo{200, 0, 200};
}  // namespace colours
