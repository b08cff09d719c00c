#pragma once
// The operator's manual inside the program: a top-level window with the
// help collection's contents tree on the left and the page on the right.
// It is deleted when closed; its geometry is written to the "HelpWindow"
// settings when it closes and when it is destroyed (while the settings
// still exist).
//
// Main thread only: every field below belongs to the main thread.

#include <QFont>
#include <QUrl>
#include <QWidget>

#include "ui/HelpFiles.h"

class HelpBrowser;
class QHelpEngine;
class QHelpLink;
class QSplitter;
class QTabWidget;

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kNamespace = "com.tarrowby.quilvane";
    static constexpr const char* kStartPage = "HelpMain.html";

    // `font` is the pages' default font (the application font).
    explicit HelpWindow(const QFont& font, QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Shows the page `name` (a page name, optionally with "#anchor"), or
    // the start page when `name` is empty.
    void OpenPage(const QString& name);
    // The page's address in the collection (valid or not).
    static QUrl PageUrl(const QString& name);

    // Observers.
    QHelpEngine* Engine() const { return m_engine; }
    HelpBrowser* Browser() const { return m_browser; }
    const HelpFiles& Files() const { return m_files; }
    QUrl PendingUrl() const { return m_pending; }
    QSplitter* Splitter() const { return m_splitter; }

  public slots:
    void onIndexActivated(const QHelpLink& doc, const QString& keyword);
    void onContentLinkActivated(const QUrl& url);
    void onAnchorClicked(const QUrl& url);
    void onSetupFinished();
    void onContentsCreated();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void SetUpEngine();
    void RegisterDocumentation();
    void BuildTabs();
    void BuildBrowser(const QFont& font);
    void ReadGeometry();
    void SaveGeometry() const;
    void SelectInContents(const QUrl& url);

    HelpFiles m_files;
    QHelpEngine* m_engine = nullptr;  // child of the window
    QSplitter* m_splitter = nullptr;  // "helpSplitter"
    QTabWidget* m_tabs = nullptr;     // "tabWidget": "Contents" and the hidden "Index"
    QWidget* m_helpWidget = nullptr;  // "helpWidget": holds the browser
    HelpBrowser* m_browser = nullptr;
    QUrl m_pending;  // the page asked for before the contents tree was filled
};
