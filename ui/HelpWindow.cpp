/*
 * Builds the help window: a splitter with a contents tree on the left and a page browser on the
 * right, both fed by one help engine. The constructor locates the documentation and collection
 * files, sets up the engine and registers the documentation, then builds the tabs and the browser
 * and restores the geometry; each step needs the one before. Opening a page turns its name into a
 * help-scheme address, checks that the engine really holds its data and remembers it, so that the
 * contents tree can select it once the tree is filled. Geometry is written back when the window
 * closes and again when it is destroyed.
 */
#include "HelpWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QIcon>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "platform/Log.h"
#include "ui/HelpBrowser.h"

namespace {
// Settings group shared by ReadGeometry and SaveGeometry.
constexpr const char* kGroup = "HelpWindow";

// Prefers the folder set in app::applicationDir and falls back to the executable's folder when
// that is empty.
QString ProgramDir() {
    return app::applicationDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                         : app::applicationDir;
}

// A missing or unreadable style resource gives an empty string, which leaves the browser's default
// page style in place.
QString ReadStyle() {
    QFile f(QStringLiteral(":/style/HelpWindow.qss"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll());
}
}  // namespace

HelpWindow::HelpWindow(const QFont& font, QWidget* parent) : QWidget(parent) {
    setObjectName("HelpWindow");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Closing deletes the window, so closeEvent and the destructor both save the geometry.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(":/icons/qch.svg"));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("helpSplitter");
    // The tab widget and the help widget become the splitter's two panes in that order, matching
    // the two sizes ReadGeometry and SaveGeometry handle.
    m_tabs = new QTabWidget(m_splitter);
    m_tabs->setObjectName("tabWidget");
    m_helpWidget = new QWidget(m_splitter);
    m_helpWidget->setObjectName("helpWidget");
    // Neither pane can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // The files must be known before the engine is created on the collection path.
    m_files = LocateHelpFiles(ProgramDir(), app::internalName,
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    SystemLog(QtDebugMsg, "Help File=%1 Cache=%2", m_files.documentation, m_files.collection);
    // The engine comes first because the tabs and the browser take its content and index widgets;
    // the geometry comes last, once the splitter holds both panes.
    SetUpEngine();
    BuildTabs();
    BuildBrowser(font);
    ReadGeometry();
}

HelpWindow::~HelpWindow() {
    SaveGeometry();
}

void HelpWindow::SetUpEngine() {
    // Taken before the engine opens the collection, only to choose which failure is logged and
    // whether to go on.
    const bool existed = QFileInfo::exists(m_files.collection);
    m_engine = new QHelpEngine(m_files.collection, this);
    m_engine->setReadOnly(false);
    // Connected before setupData so that a finished setup is not missed.
    connect(m_engine, &QHelpEngineCore::setupFinished, this, &HelpWindow::onSetupFinished);
    if (QHelpContentModel* model = m_engine->contentModel())
        connect(model, &QHelpContentModel::contentsCreated, this, &HelpWindow::onContentsCreated,
                Qt::QueuedConnection);
    // A failed setup of an existing collection stops here without registering; a failed creation
    // still goes on to try registering.
    if (existed) {
        if (!m_engine->setupData()) {
            SystemLog(QtWarningMsg, "Help engine setup failed: %1", m_engine->error());
            return;
        }
    } else if (!m_engine->setupData()) {
        SystemLog(QtWarningMsg, "Help engine creation failed: %1", m_engine->error());
    }
    RegisterDocumentation();
}

// A new collection gets the documentation registered. An existing one keeps
// its registration unless it names another file (the program moved, or the
// collection was copied into the data folder): then it is registered again,
// or the contents would name pages the engine cannot find.
void HelpWindow::RegisterDocumentation() {
    const QString ns = QString::fromLatin1(kNamespace);
    // Reading the namespace straight from the file tells a missing or damaged documentation file
    // apart before anything is registered.
    if (QHelpEngineCore::namespaceName(m_files.documentation) != ns) {
        SystemLog(QtWarningMsg, "Help documentation missing or damaged: %1", m_files.documentation);
        return;
    }
    const QString registered = m_engine->documentationFileName(ns);
    const QString wanted = QFileInfo(m_files.documentation).absoluteFilePath();
    // Already registered from the same absolute path: nothing to do, and the engine's stored data
    // stays as it is.
    if (!registered.isEmpty() && QFileInfo(registered).absoluteFilePath() == wanted)
        return;
    if (!registered.isEmpty()) {
        SystemLog(QtDebugMsg, "Help documentation moved from %1", registered);
        // The old registration is removed first, since the namespace is still held by the old
        // path.
        m_engine->unregisterDocumentation(ns);
    }
    if (!m_engine->registerDocumentation(m_files.documentation))
        SystemLog(QtWarningMsg, "Help documentation not registered: %1", m_engine->error());
}

void HelpWindow::BuildTabs() {
    m_tabs->addTab(m_engine->contentWidget(), tr("Contents"));
    const int index = m_tabs->addTab(m_engine->indexWidget(), tr("Index"));
    // Only the contents tab shows; the index widget still exists and its documentActivated signal
    // is connected in BuildBrowser.
    m_tabs->setTabVisible(index, false);
    m_tabs->tabBar()->hide();
}

void HelpWindow::BuildBrowser(const QFont& font) {
    m_browser = new HelpBrowser(m_engine, m_helpWidget);
    if (!app::cleanMode) {
        const QString style = ReadStyle();
        if (!style.isEmpty())
            m_browser->document()->setDefaultStyleSheet(style);
        m_browser->document()->setDefaultFont(font);
    }
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::onAnchorClicked);
    connect(m_engine->contentWidget(), &QHelpContentWidget::linkActivated, this,
            &HelpWindow::onContentLinkActivated);
    connect(m_engine->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            &HelpWindow::onIndexActivated);
    QLayout* layout = m_helpWidget->layout();
    // Reuses a layout already on the pane, else adds a vertical one without margins.
    if (!layout) {
        layout = new QVBoxLayout(m_helpWidget);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(m_browser);
}

void HelpWindow::ReadGeometry() {
    // Defaults for when no settings object exists or a key is missing; the two splitter defaults
    // add up to the default width of 1200.
    int x = 40, y = 40, w = 1200, h = 700, left = 300, right = 900;
    if (QSettings* s = app::settings) {
        s->beginGroup(kGroup);
        x = s->value("Window.X", x).toInt();
        y = s->value("Window.Y", y).toInt();
        w = s->value("Window.W", w).toInt();
        h = s->value("Window.H", h).toInt();
        left = s->value("Splitter.L", left).toInt();
        right = s->value("Splitter.R", right).toInt();
        s->endGroup();
    }
    move(x, y);
    resize(w, h);
    m_splitter->setSizes({left, right});
}

// Called when the window closes and when it is destroyed: the program's
// exit closes the window while the settings still exist, and deletes it
// after they are gone.
void HelpWindow::SaveGeometry() const {
    // A null settings pointer, as after the settings are gone at exit, saves nothing.
    QSettings* s = app::settings;
    if (!s)
        return;
    const QList<int> sizes = m_splitter->sizes();
    s->beginGroup(kGroup);
    s->setValue("Window.X", x());
    s->setValue("Window.Y", y());
    s->setValue("Window.W", width());
    s->setValue("Window.H", height());
    // With fewer than two splitter sizes the stored splitter values stay as they were.
    if (sizes.size() >= 2) {
        s->setValue("Splitter.L", sizes[0]);
        s->setValue("Splitter.R", sizes[1]);
    }
    s->endGroup();
}

void HelpWindow::closeEvent(QCloseEvent* event) {
    SaveGeometry();
    event->accept();
}

QUrl HelpWindow::PageUrl(const QString& name) {
    const QString page = name.isEmpty() ? QString::fromLatin1(kStartPage) : name;
    QUrl url;
    url.setScheme("qthelp");
    url.setAuthority(QString::fromLatin1(kNamespace));
    url.setPath("/help/" + page.section('#', 0, 0));
    const QString anchor = page.section('#', 1);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void HelpWindow::OpenPage(const QString& name) {
    const QUrl wanted = PageUrl(name);
    QUrl found = m_engine->findFile(wanted);
    // The engine names a page of a registered namespace even when the
    // documentation file lacks it (or cannot be read).
    if (found.isValid() && m_engine->fileData(found).isEmpty())
        found = QUrl();
    // The requested anchor is copied onto the resolved address so the browser scrolls to it.
    if (found.isValid() && wanted.hasFragment())
        found.setFragment(wanted.fragment());
    // Stored even when invalid, so a page from an earlier call is never selected later by
    // onContentsCreated.
    m_pending = found;
    if (!found.isValid()) {
        SystemLog(QtDebugMsg, "Help page not found: %1", wanted.toString());
        return;
    }
    m_browser->setSource(found);
    SelectInContents(found);
}

void HelpWindow::SelectInContents(const QUrl& url) {
    QHelpContentWidget* tree = m_engine->contentWidget();
    if (!url.isValid() || !tree)
        return;
    // Addresses the tree does not list leave the current selection as it is.
    const QModelIndex index = tree->indexOf(url);
    if (!index.isValid())
        return;
    tree->setCurrentIndex(index);
    tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void HelpWindow::onIndexActivated(const QHelpLink& doc, const QString& /*keyword*/) {
    // Index and contents activations only load the page; the tree selection follows only for links
    // clicked inside the browser, through onAnchorClicked.
    m_browser->setSource(doc.url);
}

void HelpWindow::onContentLinkActivated(const QUrl& url) {
    m_browser->setSource(url);
}

void HelpWindow::onAnchorClicked(const QUrl& url) {
    SelectInContents(url);
}

void HelpWindow::onSetupFinished() {
    QHelpContentWidget* tree = m_engine->contentWidget();
    if (!tree)
        return;
    // Runs once the engine has read the collection: the tree becomes expandable, its column fits
    // the entries and every branch opens.
    tree->setAnimated(true);
    tree->setExpandsOnDoubleClick(true);
    tree->setItemsExpandable(true);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->expandAll();
}

void HelpWindow::onContentsCreated() {
    // The tree is filled only now, so a page opened earlier by OpenPage is selected here and then
    // forgotten.
    m_engine->contentWidget()->expandAll();
    if (m_pending.isValid()) {
        SelectInContents(m_pending);
        m_pending = QUrl();
    }
}
