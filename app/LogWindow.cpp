#include "app/LogWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStatusBar>
#include <QThread>

#include "app/Globals.h"
#include "platform/FixedPitchFont.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "platform/MessageBox.h"
#include "platform/QueuedCall.h"

namespace {
LogWindow* g_instance = nullptr;  // main thread writes; the handler reads

// Writes all of `data`. A write that stops short (the disk filled up) is
// followed by another, which fails and leaves the reason in the file's
// error text.
bool WriteAll(QIODevice& file, const QByteArray& data) {
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QColor LevelColor(QtMsgType type) {
    bool clean = app::cleanMode;
    switch (type) {
        case QtDebugMsg:
            return QColor(Qt::gray);
        case QtWarningMsg:
            return clean ? QColor(Qt::red) : QColor(Qt::yellow);
        case QtCriticalMsg:
            return clean ? QColor(Qt::darkRed) : QColor(Qt::red);
        case QtFatalMsg:
            return QColor(Qt::magenta);
        case QtInfoMsg:
            return clean ? QColor(Qt::black) : QColor(Qt::white);
    }
    return QColor(Qt::gray);
}
}  // namespace

LogWindow::LogWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("LogWindow");
    resize(800, 600);
    setWindowIcon(QIcon(":/icons/log.svg"));
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName("LogView");
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setMaximumBlockCount(kMaxLines);
    m_view->setFont(FixedPitchFont());
    m_view->setProperty("customFont", true);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Base, app::cleanMode ? Qt::white : QColor(0x1e, 0x1f, 0x22));
    m_view->setPalette(pal);
    setCentralWidget(m_view);

    QMenu* menu = menuBar()->addMenu(tr("&Log"));
    m_actionClear = menu->addAction(tr("C&lear"), this, &LogWindow::on_actionClear_triggered);
    m_actionClear->setObjectName("actionClear");
    m_actionSave = menu->addAction(tr("&Save"), this, &LogWindow::on_actionSave_triggered);
    m_actionSave->setObjectName("actionSave");
    m_actionHide = menu->addAction(tr("&Close"), this, &LogWindow::on_actionHide_triggered);
    m_actionHide->setObjectName("actionHide");
    statusBar();

    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchInterval);
    connect(&m_batchTimer, &QTimer::timeout, this, &LogWindow::handle_LogBatch);

    g_instance = this;
    logcore::SetLogWindow(this);
    // 255.255.255.255:6767 unless QUILVANE_LOG_BROADCAST points elsewhere.
    const QStringList warnings = logcore::OpenBroadcastSocketFromEnvironment();
    for (const QString& w : warnings) SystemLog(QtWarningMsg, w);
}

LogWindow::~LogWindow() {
    logcore::SetLogWindow(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
    logcore::CloseBroadcastSocket();
}

void LogWindow::SetBroadcast(bool on) {
    logcore::SetBroadcast(on);
}
void LogWindow::SetDebug(bool on) {
    logcore::SetDebug(on);
}

void LogWindow::MessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    LogWindow* w = g_instance;
    if (!w)
        return;
    if (QThread::currentThread() != w->thread()) {
        QueuedCallScope queued;
        QMetaObject::invokeMethod(w, "handle_LogMessage", Qt::QueuedConnection,
                                  Q_ARG(QtMsgType, type), Q_ARG(QString, text));
        return;
    }
    w->AppendLine(type, text);
}

void LogWindow::handle_LogMessage(QtMsgType type, QString text) {
    // Lines logged after the event loop ended are no longer shown here.
    if (!logcore::Forwarding())
        return;
    AppendLine(type, text);
}

void LogWindow::AppendLine(QtMsgType type, const QString& text) {
    if (type == QtDebugMsg && !logcore::Debug())
        return;
    QString line = logcore::FormatLine(
        type, text, QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    logcore::WriteStderr(line);
    line.chop(1);
    AddLine(type, line);
}

void LogWindow::AddLine(QtMsgType type, const QString& line) {
    if (isVisible()) {
        AppendRun(type, line);
        return;
    }
    m_hidden.push_back({type, line});
    if (m_hidden.size() > static_cast<size_t>(kMaxLines))
        m_hidden.pop_front();
}

void LogWindow::LayOutHiddenLines() {
    QString run;
    QtMsgType runType = QtInfoMsg;
    for (const HiddenLine& h : m_hidden) {
        if (!run.isEmpty() && h.type != runType) {
            AppendRun(runType, run);
            run.clear();
        }
        runType = h.type;
        if (!run.isEmpty())
            run += QLatin1Char('\n');
        run += h.line;
    }
    if (!run.isEmpty())
        AppendRun(runType, run);
    m_hidden.clear();
}

QPlainTextEdit* LogWindow::View() {
    LayOutHiddenLines();
    return m_view;
}

void LogWindow::showEvent(QShowEvent* event) {
    LayOutHiddenLines();
    QMainWindow::showEvent(event);
}

void LogWindow::handle_LogBatch() {
    const std::vector<logcore::PendingLine> lines = logcore::TakePending();
    if (lines.empty())
        return;
    // Lines were taken: come back for those logged meanwhile (see TakePending).
    m_batchTimer.start();
    // Each line shows the time it was logged, in local time, worked out from
    // one reading of the clock per batch.
    const qint64 nowStamp = QDateTime::currentMSecsSinceEpoch();
    const QTime now = QTime::currentTime();
    qint64 lastStamp = -1;
    QString time;
    const bool visible = isVisible();
    QString all;  // everything for standard error, written at once
    QString run;  // consecutive lines of one level, appended at once
    QtMsgType runType = QtInfoMsg;
    for (const logcore::PendingLine& l : lines) {
        if (l.level == QtDebugMsg && !logcore::Debug())
            continue;
        if (l.stamp != lastStamp) {
            lastStamp = l.stamp;
            time = now.addMSecs(static_cast<int>(l.stamp - nowStamp))
                       .toString(QStringLiteral("hh:mm:ss.zzz"));
        }
        QString line = logcore::FormatLine(l.level, l.text, time);
        all += line;
        line.chop(1);
        if (!visible) {
            AddLine(l.level, line);
            continue;
        }
        if (!run.isEmpty() && l.level != runType) {
            AppendRun(runType, run);
            run.clear();
        }
        runType = l.level;
        if (!run.isEmpty())
            run += QLatin1Char('\n');
        run += line;
    }
    if (!all.isEmpty())
        logcore::WriteStderr(all);
    if (!run.isEmpty())
        AppendRun(runType, run);
}

void LogWindow::AppendRun(QtMsgType type, const QString& lines) {
    QTextCharFormat format;
    format.setForeground(LevelColor(type));
    // appendPlainText makes one block per line (the cap counts blocks) and
    // is the editor's fast path for dropping the oldest lines.
    m_view->setCurrentCharFormat(format);
    m_view->appendPlainText(lines);
    if (m_view->isVisible())
        m_view->ensureCursorVisible();
}

QString LogWindow::ProposedFileName() const {
    return QStringLiteral("%1Log-%2.txt")
        .arg(app::internalName, QDateTime::currentDateTime().toString("yyyy-MM-dd-hhmmss"));
}

bool LogWindow::SaveTo(const QString& path) {
    LayOutHiddenLines();
    // Written to a new file beside the target that replaces it only once
    // complete: a write that fails (a full disk) leaves a file that was there
    // as it was, and no partial file in its place.
    const QByteArray text = (m_view->toPlainText() + QLatin1Char('\n')).toUtf8();
    QSaveFile file(path);
    QString error;
    // Unbuffered: every write reaches the file at once. A buffer would be
    // written only while committing, and the toolkit's commit (Qt 6.4) puts
    // the file in place even when that last write fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        error = file.errorString();
    else if (!WriteAll(file, text))
        error = file.errorString();
    else if (!file.commit())
        error = file.errorString();
    else
        return true;
    ShowMessageBox(QMessageBox::Warning, tr("Save Log Error"),
                   QStringLiteral("Save Error: %1\n\n%2").arg(error, path), QMessageBox::Ok,
                   QMessageBox::Ok, this);
    return false;
}

void LogWindow::on_actionClear_triggered() {
    m_hidden.clear();
    m_view->clear();
}

void LogWindow::on_actionSave_triggered() {
    QFileDialog dialog(this, tr("Save %1 Log").arg(app::internalName), app::applicationDir,
                       tr("Text Files (*.txt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("txt");
    dialog.selectFile(ProposedFileName());
    if (NonInteractive())
        return;  // no operator to pick a file
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveTo(dialog.selectedFiles().first());
}

void LogWindow::on_actionHide_triggered() {
    close();
}

void LogWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    PostMainWindow(code::LogClosed);
}
