#pragma once
// Helpers of the playback tests: a log window that keeps every line, event
// pumping, pixel arithmetic and ink measurement on composed pictures.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QWindow;

// Registers itself as the log window for its lifetime; lines arrive as
// queued calls on the test's main thread.
class PlaybackLog : public QObject {
    Q_OBJECT
  public:
    PlaybackLog();
    ~PlaybackLog() override;

    QStringList Lines();  // "LEVEL: text"
    int CountContaining(const QString& part);
    bool WaitFor(const QString& part, int timeoutMs = 5000);

  public slots:
    void handle_LogMessage(QtMsgType type, QString text);

  private:
    QStringList m_lines;
};

// Runs the event loop until `done` or the time-out; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void PumpFor(int ms);

// What a shown window has painted (its backing store), as RGB32.
QImage GrabWindow(QWindow* window);

// Expected result of `over` at opacity alpha (0..255) over `under`.
QColor Blend(const QColor& over, int alpha, const QColor& under);
// Largest difference of the three components.
int Distance(const QColor& a, QRgb b);
// Bounding box of the pixels that differ from `background` by more than `tolerance`.
QRect InkBox(const QImage& image, const QColor& background, int tolerance = 24);
// Number of pixels exactly of `colour` (rgb).
int CountExact(const QImage& image, const QColor& colour);
