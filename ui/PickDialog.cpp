/*
 * Fills a fixed-size dialog with the file names of one media folder, chosen by Kind, and reports
 * the row the operator leaves current. TextFor and Listing map each Kind to its texts and to the
 * folder path and extensions in the current configuration. The constructor lists the names once,
 * so files added while the dialog is open do not appear. A double-click or OK accepts, and Chosen
 * then reads the current row.
 */
#include "ui/PickDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/Settings.h"
#include "ui/DialogStyle.h"
#include "ui/FileTable.h"

namespace {
struct KindText {
    const char* title;
    const char* group;
};

KindText TextFor(PickDialog::Kind kind) {
    switch (kind) {
        case PickDialog::Kind::Video:
            return {"Select Video File", "Video Files"};
        case PickDialog::Kind::Image:
            return {"Select Image File", "Image Files"};
        case PickDialog::Kind::Script:
            // Script, and any value outside the three, falls through to the script text below.
            break;
    }
    return {"Script Script Name", "Script Files"};
}

QList<MediaFileEntry> Listing(PickDialog::Kind kind) {
    // The shared pointer keeps this configuration snapshot alive while the folder is listed.
    const std::shared_ptr<const AppSettings> config = app::Config();
    switch (kind) {
        case PickDialog::Kind::Video:
            return ListMediaFolder(config->videoPath, app::videoExtensions, true);
        case PickDialog::Kind::Image:
            return ListMediaFolder(config->imagePath, app::imageExtensions, true);
        case PickDialog::Kind::Script:
            break;
    }
    return ListMediaFolder(config->scriptPath, app::scriptExtensions, false);
}
}  // namespace

PickDialog::PickDialog(Kind kind, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PickDialog"));
    const KindText text = TextFor(kind);
    setWindowTitle(QLatin1String(text.title));
    auto* group = new QGroupBox(QLatin1String(text.group), this);
    FileList = new QListWidget(group);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setMinimumSize(800, 500);
    // Only the entry names are shown, in the order the listing returns them.
    for (const MediaFileEntry& e : Listing(kind)) FileList->addItem(e.name);
    connect(FileList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Narrow margins: the list's minimum width nearly fills the fixed dialog.
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    groupLayout->addWidget(FileList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // The size is fixed at kWidth by kHeight, so the 800 by 500 list leaves room only for the
    // margins and the buttons.
    setFixedSize(kWidth, kHeight);
    PrepareDialog(this);
}

QString PickDialog::Chosen() const {
    const QListWidgetItem* item = FileList->currentItem();
    return item ? item->text() : QString();
}
