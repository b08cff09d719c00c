#include "HelpBrowser.h"

#include <QHelpEngine>

HelpBrowser::HelpBrowser(QHelpEngine* engine, QWidget* parent)
    : QTextBrowser(parent), m_engine(engine) {
    setObjectName("helpBrowser");
    // A web address would otherwise be loaded into the page view, where it
    // shows nothing; the desktop's browser opens it instead.
    setOpenExternalLinks(true);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() == QLatin1String("qthelp"))
        return QVariant(m_engine->fileData(name));
    return QTextBrowser::loadResource(type, name);
}
