/*
 * Implements the playback test helpers. PlaybackLog keeps each line its handle_LogMessage slot
 * receives while it is registered as the log window, and its queries run the event loop first so
 * that queued lines arrive before they are counted. PumpUntil and PumpFor drive the Qt event loop
 * in slices of at most 5 ms with a 1 ms sleep between them. GrabWindow, Blend, Distance, InkBox
 * and CountExact turn pictures into colours, boxes and counts that a test can compare.
 */
#include "PlaybackTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/Log.h"

PlaybackLog::PlaybackLog() {
    // Registering QtMsgType lets the type be carried by queued slot calls from other threads.
    qRegisterMetaType<QtMsgType>("QtMsgType");
    logcore::SetLogWindow(this);
}

PlaybackLog::~PlaybackLog() {
    logcore::SetLogWindow(nullptr);
}

QStringList PlaybackLog::Lines() {
    // Processing events first delivers the queued log lines, so the result includes messages
    // logged before this call.
    QCoreApplication::processEvents();
    return m_lines;
}

int PlaybackLog::CountContaining(const QString& part) {
    int n = 0;
    for (const QString& line : Lines()) n += line.contains(part) ? 1 : 0;
    return n;
}

bool PlaybackLog::WaitFor(const QString& part, int timeoutMs) {
    return PumpUntil([&] { return CountContaining(part) > 0; }, timeoutMs);
}

void PlaybackLog::handle_LogMessage(QtMsgType type, QString text) {
    // The label is trimmed so every line reads "LEVEL: text" with a single space after the colon.
    m_lines << logcore::Label(type).trimmed() + ": " + text;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // After the time-out, done is asked once more, so a condition that became true during the
        // last slice still counts as success.
        if (t.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void PumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

QImage GrabWindow(QWindow* window) {
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QColor Blend(const QColor& over, int alpha, const QColor& under) {
    auto mix = [alpha](int a, int b) {
        // Each channel is rounded separately. For example, 200 at alpha 128 over 10 gives (25600 +
        // 1270) / 255 = 105.4, which rounds to 105.
        return static_cast<int>(std::lround((a * alpha + b * (255 - alpha)) / 255.0));
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

int Distance(const QColor& a, QRgb b) {
    return std::max({std::abs(a.red() - qRed(b)), std::abs(a.green() - qGreen(b)),
                     std::abs(a.blue() - qBlue(b))});
}

QRect InkBox(const QImage& image, const QColor& background, int tolerance) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Distance(background, image.pixel(x, y)) > tolerance)
                box |= QRect(x, y, 1, 1);
    return box;
}

int CountExact(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += Distance(colour, image.pixel(x, y)) == 0 ? 1 : 0;
    return n;
}
