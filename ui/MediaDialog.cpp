// The import and export dialog: the scan, the table and its check boxes,
// the destination, and the copy jobs it hands on.

#include "ui/MediaDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "ui/DialogStyle.h"
#include "ui/RowTable.h"

namespace {
// Columns 2 and 3 (size and timestamp) are written by number in Fill, so a change of column order
// must touch both these constants and Fill.
constexpr int kTypeColumn = 0;
constexpr int kFileColumn = 1;
constexpr int kCheckColumn = 4;
constexpr int kScanTickMs = 100;
constexpr int kPathRole = Qt::UserRole + 1;  // column 1: the file's absolute path

// Maps a type letter to its shown word. Any other letter gives an empty string and a blank type
// cell.
QString TypeWord(QChar type) {
    switch (type.unicode()) {
        case 'V':
            return QObject::tr("Video");
        case 'I':
            return QObject::tr("Image");
        case 'S':
            return QObject::tr("Script");
    }
    return QString();
}

// The import target folder of a type, read from the current settings snapshot at each call. An
// unknown type gives an empty folder, which Join turns into an empty target.
QString FolderOf(QChar type) {
    const std::shared_ptr<const AppSettings> c = app::Config();
    switch (type.unicode()) {
        case 'S':
            return c->scriptPath;
        case 'V':
            return c->videoPath;
        case 'I':
            return c->imagePath;
    }
    return QString();
}

// The folder is cleaned (a trailing or doubled separator removed) before the name is appended, and
// the result uses native separators. Example: folder "/media/video/" and name "a.mp4" give
// "/media/video/a.mp4". An empty folder yields an empty path rather than a bare name.
QString Join(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(folder)) + "/" +
                                    name);
}

// Draws an item's check box centred in its cell (on the cell's own
// background) and toggles it on a click inside the box.
class CentredCheck : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell is painted with its check indicator switched off, so the style draws only the
    // background and selection. The indicator is then drawn in the centred box, with focus cleared
    // so no focus frame surrounds it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionViewItem box(option);
        box.rect = BoxRect(option);
        box.state = (box.state & ~QStyle::State_HasFocus) |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                           : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    // Only a left-button release inside the centred box toggles the state through the model. Every
    // other event returns false and is left unhandled by the delegate.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton ||
            !BoxRect(option).contains(mouse->position().toPoint()))
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

  private:
    // The indicator size comes from the style's metrics, centred in the cell. Both paint and
    // editorEvent use this rect, so the drawn box and the clickable area always match.
    static QRect BoxRect(const QStyleOptionViewItem& option) {
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
    }
};
}  // namespace

// BuildButtons must run before m_ok is disabled below. The table exists before the scan starts but
// stays empty until handle_ScanDone fills it.
MediaDialog::MediaDialog(Mode mode, const QString& root, QWidget* parent)
    : QDialog(parent), m_mode(mode) {
    const bool import = mode == Mode::Import;
    setObjectName("MediaDialog");
    setWindowTitle(import ? tr("Import Multimedia Files (%1)").arg(root)
                          : tr("Export Multimedia Files"));
    auto* layout = new QVBoxLayout(this);

    auto* files = new QGroupBox(tr("&Multimedia Files"), this);
    auto* filesLayout = new QVBoxLayout(files);
    FileList = MakeRowTable(
        "FileList",
        {tr("Type"), tr("File"), tr("Size"), tr("Timestamp"), import ? tr("Import") : tr("Export")},
        files);
    QHeaderView* header = FileList->horizontalHeader();
    header->setMinimumSectionSize(kMinColumn);
    // The first four columns size to their contents. The file column is then switched to stretch,
    // and the check column stays at a fixed kMinColumn width.
    for (int c = 0; c < kCheckColumn; ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kFileColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
    header->resizeSection(kCheckColumn, kMinColumn);
    // Long paths keep their start and their file name.
    FileList->setTextElideMode(Qt::ElideMiddle);
    FileList->setItemDelegateForColumn(kCheckColumn, new CentredCheck(FileList));
    // A double click anywhere in a row toggles that row's check box.
    connect(FileList, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { SetChecked(row, !IsChecked(row)); });
    filesLayout->addWidget(FileList);
    ScanStatus = new QLabel(files);
    ScanStatus->setObjectName("ScanStatus");
    filesLayout->addWidget(ScanStatus);
    layout->addWidget(files, 1);
    // Only export has a destination. In import TargetPath stays null, which Destination() allows
    // for.
    if (!import)
        layout->addWidget(BuildDestination());
    layout->addWidget(BuildButtons());
    resize(900, 520);
    PrepareDialog(this);

    // Import walks the root and every subfolder and classifies each file by its suffix. Export
    // walks only the top level of each media folder and keeps only files of that folder's type.
    QList<ScanFolder> folders;
    if (import) {
        folders.append({root, true, QChar()});
    } else {
        // The media folders are flat: their subfolders are not offered.
        const std::shared_ptr<const AppSettings> c = app::Config();
        folders.append({c->videoPath, false, QLatin1Char('V')});
        folders.append({c->imagePath, false, QLatin1Char('I')});
        folders.append({c->scriptPath, false, QLatin1Char('S')});
    }
    m_scan = std::make_unique<MediaScan>(std::move(folders));
    // done is emitted on the scan thread; the queued connection runs handle_ScanDone on the
    // dialog's thread.
    connect(m_scan.get(), &MediaScan::done, this, &MediaDialog::handle_ScanDone,
            Qt::QueuedConnection);
    m_scanTick = new QTimer(this);
    connect(m_scanTick, &QTimer::timeout, this, &MediaDialog::handle_ScanTick);
    m_scanTick->start(kScanTickMs);
    // Called once directly so the label shows a count of zero before the first timer tick.
    handle_ScanTick();
    setCursor(Qt::BusyCursor);
    // OK stays disabled until the table is filled; accept also refuses while the scan is held.
    m_ok->setEnabled(false);
    m_scan->start();
}

// The scan, if it still runs, is cancelled and waited for by its destructor.
MediaDialog::~MediaDialog() = default;

QWidget* MediaDialog::BuildDestination() {
    auto* group = new QGroupBox(tr("Export Destination"), this);
    auto* row = new QHBoxLayout(group);
    // Starts with the export path that accept last stored in the settings.
    TargetPath = new QLineEdit(app::Config()->exportPath, group);
    TargetPath->setObjectName("TargetPath");
    auto* choose = new QPushButton(tr("Select &Destination"), group);
    choose->setObjectName("SelectDestination");
    connect(choose, &QPushButton::clicked, this, &MediaDialog::handle_SelectDestination);
    row->addWidget(TargetPath, 1);
    row->addWidget(choose);
    return group;
}

QWidget* MediaDialog::BuildButtons() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Each choice becomes a button that calls Select with its type and flag. A null type with true
    // checks every row; a null type with false (Select None) unchecks every row.
    struct Choice {
        const char* name;
        QString text;
        QChar type;
        bool checked;
    };
    const Choice choices[] = {
        {"SelectAll", tr("Select &All"), QChar(), true},
        {"SelectVideo", tr("Select &Video"), QLatin1Char('V'), true},
        {"SelectImage", tr("Select &Image"), QLatin1Char('I'), true},
        {"SelectScript", tr("Select &Script"), QLatin1Char('S'), true},
        {"SelectNone", tr("Select &None"), QChar(), false},
    };
    for (const Choice& c : choices) {
        auto* button = new QPushButton(c.text, bar);
        button->setObjectName(c.name);
        // Keeps Enter from pressing a selection button that has focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, type = c.type, checked = c.checked] { Select(type, checked); });
        row->addWidget(button);
    }
    cb_Overwrite = new QCheckBox(tr("&Overwrite Existing Files"), bar);
    cb_Overwrite->setObjectName("cb_Overwrite");
    row->addWidget(cb_Overwrite);
    row->addStretch(1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, bar);
    m_ok = box->button(QDialogButtonBox::Ok);
    // accepted goes to this class's accept, which validates before closing; Cancel closes at once.
    connect(box, &QDialogButtonBox::accepted, this, &MediaDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(box);
    return bar;
}

void MediaDialog::handle_ScanTick() {
    // The count is read atomically from the scan thread. After the scan is reset it reads zero,
    // but by then the timer is stopped.
    ScanStatus->setText(
        tr("Searching for media files: %1 found").arg(m_scan ? m_scan->Found() : 0));
}

void MediaDialog::handle_ScanDone() {
    // A call after the scan has been reset does nothing.
    if (!m_scan)
        return;
    m_scanTick->stop();
    // The entries belong to the scan, so the table must be filled before the scan is destroyed.
    Fill(m_scan->Entries());
    m_scan.reset();  // the thread has ended: this does not wait
    ScanStatus->hide();
    unsetCursor();
    m_ok->setEnabled(true);
}

// One row per entry, in scan order, with repainting off during the bulk insert. The type letter
// sits in the type cell's UserRole for Select and Jobs, and the absolute path in the file cell's
// kPathRole. This way the shown text (the full path on import, the name alone on export) never has
// to be parsed.
void MediaDialog::Fill(const QList<MediaEntry>& entries) {
    const QLocale locale = QLocale::system();
    const bool import = m_mode == Mode::Import;
    FileList->setUpdatesEnabled(false);
    FileList->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        const MediaEntry& e = entries[r];
        auto* type = new QTableWidgetItem(TypeWord(e.type));
        type->setData(Qt::UserRole, e.type);
        FileList->setItem(r, kTypeColumn, type);
        auto* file = new QTableWidgetItem(import ? e.path : e.name);
        file->setData(kPathRole, e.path);
        file->setToolTip(e.path);
        FileList->setItem(r, kFileColumn, file);
        // The size in bytes with the system locale's grouping, e.g. 1234567 shows as "1,234,567"
        // in an English locale.
        FileList->setItem(r, 2, new QTableWidgetItem(locale.toString(e.size)));
        FileList->setItem(r, 3,
                          new QTableWidgetItem(locale.toString(e.modified, QLocale::ShortFormat)));
        auto* check = new QTableWidgetItem;
        // Without ItemIsEditable the cell holds only its check box. Import starts with every file
        // checked, export with none.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(import ? Qt::Checked : Qt::Unchecked);
        FileList->setItem(r, kCheckColumn, check);
    }
    FileList->setUpdatesEnabled(true);
}

// A row without a check item, such as one past the row count, reads as unchecked; SetChecked
// ignores such a row.
bool MediaDialog::IsChecked(int row) const {
    const QTableWidgetItem* item = FileList->item(row, kCheckColumn);
    return item && item->checkState() == Qt::Checked;
}

void MediaDialog::SetChecked(int row, bool checked) {
    if (QTableWidgetItem* item = FileList->item(row, kCheckColumn))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Checking adds to the selection: rows of other types keep their state, so Select Video after
// Select Image leaves both kinds checked. Unchecking ignores the type.
void MediaDialog::Select(QChar type, bool checked) {
    for (int r = 0; r < FileList->rowCount(); ++r) {
        if (!checked)
            SetChecked(r, false);
        else if (type.isNull() ||
                 FileList->item(r, kTypeColumn)->data(Qt::UserRole).toChar() == type)
            SetChecked(r, true);
    }
}

void MediaDialog::handle_SelectDestination() {
    // The browser opens at the current field text. Cancelling returns an empty string, which
    // leaves the field as it was.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("Select Export Directory"), TargetPath->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        TargetPath->setText(QDir::toNativeSeparators(chosen));
}

bool MediaDialog::Overwrite() const {
    return cb_Overwrite->isChecked();
}

QString MediaDialog::Destination() const {
    // Empty in import mode, where no destination field exists.
    return TargetPath ? TargetPath->text() : QString();
}

// Returns without closing while a scan is held, so a half-filled table is never accepted. In
// export, an empty destination and then one that is not an existing directory each show a warning
// and keep the dialog open.
void MediaDialog::accept() {
    if (m_scan)  // the table is not filled yet
        return;
    if (m_mode == Mode::Export) {
        const QString target = TargetPath->text();
        if (target.isEmpty()) {
            ShowMessageBox(QMessageBox::Warning, tr("Missing Export Destination"),
                           tr("Please select a valid export destination."), QMessageBox::Ok,
                           QMessageBox::Ok, this);
            return;
        }
        if (!QFileInfo(QDir::fromNativeSeparators(target)).isDir()) {
            ShowMessageBox(QMessageBox::Warning, tr("Invalid Export Destination"),
                           tr("The selected destination does not exist."), QMessageBox::Ok,
                           QMessageBox::Ok, this);
            return;
        }
        // Stored only after both checks pass, so the next export dialog starts from this path.
        app::EditConfig([&](AppSettings& c) { c.exportPath = target; });
        SaveSettings(false);
    }
    QDialog::accept();
}

// One job per checked row, in table order: the stored absolute path first, then a target built
// from the file's name. Import targets the configured folder of the row's type; export targets the
// destination read once before the loop. Example: exporting "/media/image/logo.png" to "/mnt/usb"
// gives the target "/mnt/usb/logo.png".
QList<CopyJob> MediaDialog::Jobs() const {
    QList<CopyJob> jobs;
    const QString destination = Destination();
    for (int r = 0; r < FileList->rowCount(); ++r) {
        if (!IsChecked(r))
            continue;
        const QChar type = FileList->item(r, kTypeColumn)->data(Qt::UserRole).toChar();
        const QString path = FileList->item(r, kFileColumn)->data(kPathRole).toString();
        const QString name = QFileInfo(QDir::fromNativeSeparators(path)).fileName();
        if (m_mode == Mode::Import)
            jobs.append({path, Join(FolderOf(type), name)});
        else
            jobs.append({path, Join(destination, name)});
    }
    return jobs;
}
