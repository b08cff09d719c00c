// The copy dialog: progress lines, the summary and the worker's thread.

#include "ui/CopyDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "ui/DialogStyle.h"

namespace {
// Plain-text format keeps file names that contain markup characters from being read as rich text.
QLabel* AddLine(QVBoxLayout* layout, const char* name, QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(name);
    line->setTextFormat(Qt::PlainText);
    // Long paths are cut at the dialog's edge rather than widening it.
    line->setMinimumWidth(1);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(line);
    return line;
}
}  // namespace

CopyDialog::CopyDialog(const QString& title, QList<CopyJob> jobs, bool overwrite, QWidget* parent,
                       FileCopyWorker::Hook hook)
    : QDialog(parent) {
    setObjectName("CopyDialog");
    setWindowTitle(title);
    // Closing deletes the dialog, whose destructor runs Stop().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    LineOne = AddLine(layout, "LineOne", this);
    LineTwo = AddLine(layout, "LineTwo", this);
    LineThree = AddLine(layout, "LineThree", this);
    LineFour = AddLine(layout, "LineFour", this);
    LineFive = AddLine(layout, "LineFive", this);
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 100);
    Progress->setValue(0);
    layout->addWidget(Progress);
    Button = new QPushButton(tr("Abort"), this);
    Button->setObjectName("Button");
    layout->addWidget(Button, 0, Qt::AlignHCenter);
    connect(Button, &QPushButton::clicked, this, &CopyDialog::handle_Button);
    setFixedSize(kWidth, kHeight);
    PrepareDialog(this);

    // The worker has no parent and is owned here; its signals arrive through queued connections,
    // so the handlers run on the dialog's thread.
    m_worker = std::make_unique<FileCopyWorker>(std::move(jobs), overwrite, std::move(hook));
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName("FileCopy");
    m_worker->moveToThread(m_thread.get());
    connect(m_worker.get(), &FileCopyWorker::progress, this, &CopyDialog::handle_Progress,
            Qt::QueuedConnection);
    connect(m_worker.get(), &FileCopyWorker::finished, this, &CopyDialog::handle_Finished,
            Qt::QueuedConnection);
    connect(m_worker.get(), &FileCopyWorker::aborted, this, &CopyDialog::handle_Aborted,
            Qt::QueuedConnection);
    m_thread->start();
    // Queued, so startCopy runs in the copy thread's event loop once that loop has started.
    QMetaObject::invokeMethod(m_worker.get(), &FileCopyWorker::startCopy, Qt::QueuedConnection);
}

CopyDialog::~CopyDialog() {
    // The thread must have ended before the unique_ptrs destroy it, because destroying a running
    // QThread is fatal.
    Stop();
}

bool CopyDialog::Running() const {
    // This is false before any thread exists and after Stop() has joined it.
    return m_thread && m_thread->isRunning();
}

void CopyDialog::Stop() {
    if (!m_thread)
        return;
    // Cancel is called directly from this thread, not queued; quit ends the event loop once
    // control returns to it, and wait blocks until the thread has ended.
    m_worker->Cancel();
    m_thread->quit();
    m_thread->wait();
}

// Closing from the title bar or through close() stops the copy before the close is accepted.
void CopyDialog::closeEvent(QCloseEvent* event) {
    Stop();
    event->accept();
}

void CopyDialog::reject() {
    // Escape closes the dialog like its title bar does: the copy stops first.
    Stop();
    QDialog::reject();
}

void CopyDialog::handle_Progress(int percent, int current, int total, QString source,
                                 QString target) {
    // For example, current 3 and total 10 give "Copying file 3 of 10"; this handler leaves LineTwo
    // and LineFive untouched.
    LineOne->setText(tr("Copying file %1 of %2").arg(current).arg(total));
    LineThree->setText(source);
    LineFour->setText(target);
    Progress->setValue(percent);
}

void CopyDialog::handle_Finished() {
    ShowSummary(tr("Media Operation Completed"));
}

void CopyDialog::handle_Aborted() {
    ShowSummary(tr("Media Operation Aborted"));
}

void CopyDialog::ShowSummary(const QString& headline) {
    // Four non-breaking spaces keep the three counts apart on one line, as in "Selected: 5
    // Copied: 4    Failed: 1".
    const QString gap(4, QChar(0x00A0));
    LineOne->setText(headline);
    LineThree->setAlignment(Qt::AlignCenter);
    LineThree->setText(tr("Selected: %1").arg(m_worker->Total()) + gap +
                       tr("Copied: %1").arg(m_worker->Copied()) + gap +
                       tr("Failed: %1").arg(m_worker->Failed()));
    LineFour->clear();
    // From here on, the button closes the dialog instead of aborting.
    m_done = true;
    Button->setText(tr("Close"));
    Button->setEnabled(true);
}

void CopyDialog::handle_Button() {
    if (m_done) {
        close();
        return;
    }
    // The button stays disabled until the worker's finished or aborted signal re-enables it as
    // Close, so abortCopy is requested at most once from here.
    Button->setEnabled(false);
    m_worker->abortCopy();
}
