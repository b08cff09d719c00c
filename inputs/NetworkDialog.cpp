/*
 * A modal dialog for editing the allow list. It adds validated dotted-decimal IPv4 addresses, lets
 * the user edit rows in place and removes the current row. The list is stored only when OK is
 * pressed. The constructor builds the two group boxes side by side. connectSlotsByName then wires
 * the two on_..._clicked slots to the buttons through their object names, so those names and the
 * slot names must match. Cancel leaves the stored list untouched.
 */
#include "inputs/NetworkDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/Settings.h"

namespace {
constexpr char kInfoText[] =
    "<p>When the Allow List is empty, UDP commands and HTTP connections are allowed from any "
    "computer on the network.</p>"
    "<p>For maximum security, add the IP address of trusted clients to the Allow List to ensure "
    "network traffic from all other sources is blocked.</p>";

QListWidgetItem* EditableItem(const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}
}  // namespace

QString NetworkDialog::AddressPattern() {
    const QString octet = QStringLiteral("(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)");
    return QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet);
}

NetworkDialog::NetworkDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Network Security Configuration"));
    setModal(true);
    resize(508, 474);
    auto* columns = new QHBoxLayout;
    columns->addWidget(BuildListGroup());
    columns->addWidget(BuildAddressGroup());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &NetworkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NetworkDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    // The insert button is the default, so Enter in the address field inserts.
    buttonCreate->setDefault(true);
    // This must run after every child exists with its object name; run earlier, it would find no
    // buttons to connect.
    QMetaObject::connectSlotsByName(this);
}

QWidget* NetworkDialog::BuildListGroup() {
    auto* group = new QGroupBox(QStringLiteral("Allow &List"));
    AddressList = new QListWidget;
    AddressList->setObjectName(QStringLiteral("AddressList"));
    AddressList->setMinimumSize(150, 400);
    AddressList->setDragEnabled(false);
    AddressList->setDragDropMode(QAbstractItemView::NoDragDrop);
    // The rows are filled once from the stored list at construction, and every row is editable.
    for (const QString& address : *app::AllowList()) AddressList->addItem(EditableItem(address));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(AddressList);
    return group;
}

QWidget* NetworkDialog::BuildAddressGroup() {
    auto* group = new QGroupBox(QStringLiteral("&Address"));
    NetAddress = new QLineEdit;
    NetAddress->setObjectName(QStringLiteral("NetAddress"));
    NetAddress->setPlaceholderText(QStringLiteral("127.0.0.1"));
    // The line edit owns the validator. Partial text such as "192.168." counts as intermediate, so
    // typing is not blocked, but hasAcceptableInput stays false until four octets are present.
    NetAddress->setValidator(
        new QRegularExpressionValidator(QRegularExpression(AddressPattern()), NetAddress));
    buttonCreate = new QPushButton(QStringLiteral("&Insert Address"));
    buttonCreate->setObjectName(QStringLiteral("buttonCreate"));
    buttonCreate->setMinimumWidth(140);
    buttonDelete = new QPushButton(QStringLiteral("&Remove Selected"));
    buttonDelete->setObjectName(QStringLiteral("buttonDelete"));
    buttonDelete->setMinimumWidth(140);
    // With auto-default off, giving this button focus never makes it the one Enter presses, so
    // Enter cannot remove an entry.
    buttonDelete->setAutoDefault(false);
    auto* info = new QLabel(QString::fromUtf8(kInfoText));
    info->setObjectName(QStringLiteral("NetworkInfo"));
    info->setWordWrap(true);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(NetAddress);
    layout->addWidget(buttonCreate);
    layout->addWidget(buttonDelete);
    layout->addWidget(info);
    layout->addStretch();
    return group;
}

void NetworkDialog::on_buttonCreate_clicked() {
    // Incomplete input is ignored silently and the text stays in the field for correction.
    if (!NetAddress->hasAcceptableInput())
        return;
    const QString text = NetAddress->text();
    for (int i = 0; i < AddressList->count(); ++i) {
        if (AddressList->item(i)->text() == text)
            return;  // already listed: leave all as is
    }
    AddressList->addItem(EditableItem(text));
    NetAddress->clear();
}

void NetworkDialog::on_buttonDelete_clicked() {
    // currentRow is -1 when there is no current item, and then nothing is removed; takeItem only
    // detaches the item, so it is deleted here.
    const int row = AddressList->currentRow();
    if (row >= 0)
        delete AddressList->takeItem(row);
}

void NetworkDialog::accept() {
    // Items edited in place are taken as they are; the validator only guards insertion.
    QStringList list;
    for (int i = 0; i < AddressList->count(); ++i) list << AddressList->item(i)->text();
    // The rows are stored in their order, replacing the previous list, and the settings are saved
    // before the dialog closes.
    app::SetAllowList(list);
    SaveSettings(false);
    QDialog::accept();
}
