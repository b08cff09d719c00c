#pragma once
// Observers for the script engine tests: a log window that records every
// line, and a main window that records notifications and popups. Both live
// on the test's main thread and are fed by queued calls, so the tests pump
// the event loop while they wait.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <ostream>

struct LogEntry {
    QtMsgType level;
    QString text;
};

class LogRecorder : public QObject {
    Q_OBJECT
  public:
    QList<LogEntry> entries;
    QStringList Texts() const;
    bool Contains(const QString& text) const;
    int Count(const QString& text) const;
    // Index of the first entry equal to text at or after `from`, else -1.
    int IndexOf(const QString& text, int from = 0) const;
    void Clear() { entries.clear(); }

  public slots:
    void handle_LogMessage(QtMsgType level, const QString& text) { entries.append({level, text}); }
};

struct Notice {
    uint code;
    quintptr wParam;
};

struct Popup {
    QtMsgType level;
    QString title;
    QString text;
};

class MainWindowRecorder : public QObject {
    Q_OBJECT
  public:
    QList<Notice> notices;
    QList<Popup> popups;
    int CountNotices(uint code, quintptr engine) const;

  public slots:
    void handle_PostMessage(uint code, quintptr wParam, qintptr) { notices.append({code, wParam}); }
    void handle_PopupMessage(QtMsgType level, const QString& title, const QString& text) {
        popups.append({level, title, text});
    }
};

// Pumps the event loop until the condition holds or the limit passes.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 10000);
// Pumps the event loop for a while (lets queued calls arrive).
void Pump(int ms);

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
