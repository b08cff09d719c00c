#include "HelpBrowser.h"

#include <QDesktopServices>
#include <QHelpEngine>

HelpBrowser::HelpBrowser(QHelpEngine* engine, QWidget* parent)
    : QTextBrowser(parent), m_engine(engine) {
    setObjectName("helpBrowser");
}

// Not the browser's own "open external links": that sends every absolute
// address to the desktop, the help scheme's pages included.
void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    const QString scheme = name.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(name);
        return;
    }
    QTextBrowser::doSetSource(name, type);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() == QLatin1String("qthelp"))
        return QVariant(m_engine->fileData(name));
    return QTextBrowser::loadResource(type, name);
}
