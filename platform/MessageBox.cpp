/*
 * Shows an operator message box or, when the environment asks for non-interactive mode, writes it
 * to standard error and returns the default button unchanged. Every request first records its
 * title and text under g_lock, so a test on any thread can read back the last one.
 */
#include "platform/MessageBox.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdlib>

#include "platform/Log.h"

namespace {
QMutex g_lock;
QString g_title;  // guarded by g_lock
QString g_text;   // guarded by g_lock
}  // namespace

bool NonInteractive() {
    const char* v = std::getenv("QUILVANE_NONINTERACTIVE");
    return v && *v && *v != '0';
}

int ShowMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                   QWidget* parent) {
    {
        QMutexLocker g(&g_lock);
        g_title = title;
        g_text = text;
    }
    if (NonInteractive()) {
        QString t = text;
        // Keeps each box to one line on standard error.
        t.replace('\n', ' ');
        logcore::WriteStderr(QStringLiteral("MESSAGE BOX [%1]: %2\n").arg(title, t));
        return defaultButton;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

QString LastMessageBoxTitle() {
    QMutexLocker g(&g_lock);
    return g_title;
}

QString LastMessageBoxText() {
    QMutexLocker g(&g_lock);
    return g_text;
}
