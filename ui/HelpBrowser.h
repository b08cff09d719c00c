#pragma once
// The help window's page view: pages and pictures addressed with the help
// scheme come from the help engine, every other address loads the ordinary
// way. Main thread only.

#include <QTextBrowser>

class QHelpEngine;

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QHelpEngine* engine, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

  protected:
    // Web and mail addresses go to the desktop's programs; the page view
    // keeps its page.
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

  private:
    QHelpEngine* m_engine;  // the help window's engine, which outlives the browser (main thread)
};
