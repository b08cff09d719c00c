#pragma once
// Test helper: the program's own log window, registered for the test, read
// back line by line as "LEVEL: text" (DEBUG lines included). Main thread
// only; lines logged on other threads arrive as queued calls, so reading
// pumps the event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QThread>
#include <functional>
#include <memory>

#include "app/LogWindow.h"
#include "platform/Log.h"

class LogLines {
  public:
    LogLines() {
        qRegisterMetaType<QtMsgType>("QtMsgType");
        logcore::SetDebug(true);
        m_window = std::make_unique<LogWindow>();
    }
    ~LogLines() {
        m_window.reset();
        logcore::SetDebug(false);
    }

    QStringList Lines() {
        QCoreApplication::processEvents();
        m_window->handle_LogBatch();  // also lines gathering for the next batch
        QStringList out;
        for (QTextBlock b = m_window->View()->document()->begin(); b.isValid(); b = b.next()) {
            const QString text = b.text();
            const qsizetype cut = text.indexOf(QLatin1String("] "));
            if (!text.startsWith('[') || cut < 0)
                continue;
            // " INFO: text" -> "INFO: text"; the text keeps its own spaces.
            qsizetype from = cut + 2;
            while (from < text.size() && text[from] == ' ') ++from;
            out << text.mid(from);
        }
        return out;
    }
    void Clear() {
        QCoreApplication::processEvents();
        m_window->handle_LogBatch();
        m_window->on_actionClear_triggered();
    }
    int CountContaining(const QString& part) {
        int n = 0;
        for (const QString& l : Lines()) n += l.contains(part) ? 1 : 0;
        return n;
    }
    bool WaitFor(const QString& line, int timeoutMs = 5000) {
        return WaitUntil([&] { return Lines().contains(line); }, timeoutMs);
    }
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QThread::msleep(2);
        }
        return true;
    }

  private:
    std::unique_ptr<LogWindow> m_window;
};
