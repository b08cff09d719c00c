// The allow-list dialog on the offscreen platform: its widgets, the address
// validator, inserting and removing, and what OK and Cancel store.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QValidator>

#include "app/Globals.h"
#include "app/Settings.h"
#include "inputs/NetworkDialog.h"
#include "tests/command/QtPrinters.h"

namespace {
// Each test gets its own ini file in a temporary folder, installed as app::settings, and an allow
// list of two addresses. Both are set before the dialog is built, so the dialog starts from them.
// TearDown undoes this in reverse order.
class NetworkDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<QSettings>(dir.path() + "/Quilvane.ini", QSettings::IniFormat);
        // Kept so TearDown can put back whatever pointer held the settings before this test.
        savedSettings = app::settings;
        app::settings = settings.get();
        app::SetAllowList({"10.0.0.1", "10.0.0.2"});
        dialog = std::make_unique<NetworkDialog>();
        // Widgets are found by object name; findChild returns null for a missing name, which the
        // assertion below turns into a failed setup instead of a crash later.
        list = dialog->findChild<QListWidget*>("AddressList");
        address = dialog->findChild<QLineEdit*>("NetAddress");
        insert = dialog->findChild<QPushButton*>("buttonCreate");
        remove = dialog->findChild<QPushButton*>("buttonDelete");
        ASSERT_TRUE(list && address && insert && remove);
    }
    void TearDown() override {
        // The dialog goes first, while app::settings still points at this test's file; only then
        // is the earlier pointer restored and the list emptied for the next test.
        dialog.reset();
        app::settings = savedSettings;
        app::SetAllowList({});
    }
    QStringList Items() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Takes the dialog's first QDialogButtonBox child and asks it for the standard button.
    QPushButton* BoxButton(QDialogButtonBox::StandardButton which) const {
        return dialog->findChild<QDialogButtonBox*>()->button(which);
    }
    // Reads the key through a second QSettings on the same file; a missing key gives an empty
    // QVariant, whose toStringList() is an empty list.
    QStringList Stored() {
        QSettings file(dir.path() + "/Quilvane.ini", QSettings::IniFormat);
        return file.value("Application/NetworkAllow").toStringList();
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    QSettings* savedSettings = nullptr;
    std::unique_ptr<NetworkDialog> dialog;
    QListWidget* list = nullptr;
    QLineEdit* address = nullptr;
    QPushButton* insert = nullptr;
    QPushButton* remove = nullptr;
};

TEST_F(NetworkDialogTest, Layout) {
    EXPECT_EQ(dialog->windowTitle(), "Network Security Configuration");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->size(), QSize(508, 474));
    QStringList groups;
    for (auto* g : dialog->findChildren<QGroupBox*>()) groups << g->title();
    EXPECT_EQ(groups, QStringList({"Allow &List", "&Address"}));
    EXPECT_EQ(list->minimumSize(), QSize(150, 400));
    EXPECT_FALSE(list->dragEnabled());
    EXPECT_EQ(address->placeholderText(), "127.0.0.1");
    EXPECT_EQ(insert->text(), "&Insert Address");
    EXPECT_EQ(remove->text(), "&Remove Selected");
    EXPECT_TRUE(insert->isDefault());
    EXPECT_FALSE(remove->autoDefault());
    EXPECT_EQ(insert->minimumWidth(), 140);
    EXPECT_EQ(remove->minimumWidth(), 140);
    EXPECT_EQ(BoxButton(QDialogButtonBox::Ok)->text(), "&OK");
    EXPECT_EQ(BoxButton(QDialogButtonBox::Cancel)->text(), "&Cancel");
    auto* info = dialog->findChild<QLabel*>("NetworkInfo");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->wordWrap());
    // Two paragraphs, as the label shows them.
    EXPECT_EQ(info->textFormat(), Qt::AutoText);
    // Parsing the label's text as HTML turns its paragraphs into text blocks; toPlainText joins
    // blocks with one newline, hence the single "\n" in the expected text and a block count of 2.
    QTextDocument shown;
    shown.setHtml(info->text());
    EXPECT_EQ(shown.toPlainText(),
              "When the Allow List is empty, UDP commands and HTTP connections are allowed from "
              "any computer on the network.\nFor maximum security, add the IP address of trusted "
              "clients to the Allow List to ensure network traffic from all other sources is "
              "blocked.");
    EXPECT_EQ(shown.blockCount(), 2);
}

TEST_F(NetworkDialogTest, StartsWithTheCurrentListEditableInPlace) {
    EXPECT_EQ(Items(), QStringList({"10.0.0.1", "10.0.0.2"}));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_TRUE(list->item(i)->flags() & Qt::ItemIsEditable);
}

// hasAcceptableInput() is true only when the validator answers Acceptable. A prefix such as
// "1.2.3" or an empty text counts as not acceptable, while leading zeros in each part still pass.
TEST_F(NetworkDialogTest, ValidatorAcceptsOnlyWholeDottedAddresses) {
    const std::pair<QString, bool> cases[] = {
        {"127.0.0.1", true},
        {"255.255.255.255", true},
        {"010.000.000.005", true},
        {"0.0.0.0", true},
        {"256.0.0.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {" 1.2.3.4", false},
        {"a.b.c.d", false},
        {"1.2.3.04x", false},
        {"", false},
    };
    for (const auto& [text, ok] : cases) {
        address->setText(text);
        EXPECT_EQ(address->hasAcceptableInput(), ok) << text.toStdString();
    }
}

// Three clicks in turn: an incomplete address is ignored and left in the field, a duplicate is
// ignored and left too, and a new valid one is appended, made editable, and the field is cleared.
TEST_F(NetworkDialogTest, InsertTakesOnlyNewValidAddresses) {
    address->setText("10.0.0");
    insert->click();
    EXPECT_EQ(Items().size(), 2);
    EXPECT_EQ(address->text(), "10.0.0") << "an unacceptable text stays";
    address->setText("10.0.0.2");
    insert->click();
    EXPECT_EQ(Items(), QStringList({"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(address->text(), "10.0.0.2") << "a duplicate stays in the line edit";
    address->setText("192.168.1.20");
    insert->click();
    EXPECT_EQ(Items(), QStringList({"10.0.0.1", "10.0.0.2", "192.168.1.20"}));
    EXPECT_TRUE(address->text().isEmpty());
    EXPECT_TRUE(list->item(2)->flags() & Qt::ItemIsEditable);
}

TEST_F(NetworkDialogTest, RemoveTakesTheCurrentRowOnly) {
    // Row -1 means no current row, so the first click must remove nothing.
    list->setCurrentRow(-1);
    remove->click();
    EXPECT_EQ(Items().size(), 2);
    list->setCurrentRow(0);
    remove->click();
    EXPECT_EQ(Items(), QStringList{"10.0.0.2"});
}

TEST_F(NetworkDialogTest, OkStoresTheListAsShownIncludingEdits) {
    // Text edited in the list is not validated, so OK stores it exactly as shown.
    list->item(1)->setText("not checked");  // edited in place
    address->setText("10.0.0.9");
    insert->click();
    BoxButton(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QStringList expected = {"10.0.0.1", "not checked", "10.0.0.9"};
    EXPECT_EQ(*app::AllowList(), expected);
    EXPECT_EQ(Stored(), expected) << "written and flushed";
    // IsAllowed checks against the stored list, so the address replaced by the edit is no longer
    // admitted.
    EXPECT_FALSE(app::IsAllowed("10.0.0.2"));
    EXPECT_TRUE(app::IsAllowed("10.0.0.9"));
}

TEST_F(NetworkDialogTest, OkWithAnEmptyListAdmitsEveryoneAndRemovesTheKey) {
    // The first OK writes the two addresses, so the key exists before the second dialog removes
    // it.
    BoxButton(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(Stored().size(), 2);
    NetworkDialog second;
    auto* secondList = second.findChild<QListWidget*>("AddressList");
    secondList->clear();
    // accept() is called directly, giving the same effect as the OK button without looking the
    // button up on the second dialog.
    second.accept();
    EXPECT_TRUE(app::AllowList()->isEmpty());
    EXPECT_TRUE(app::IsAllowed("172.16.0.1"));
    // A fresh QSettings on the file shows the key itself is gone, not just set to an empty list.
    QSettings file(dir.path() + "/Quilvane.ini", QSettings::IniFormat);
    EXPECT_FALSE(file.contains("Application/NetworkAllow"));
}

TEST_F(NetworkDialogTest, CancelChangesNothing) {
    address->setText("10.0.0.9");
    insert->click();
    BoxButton(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(*app::AllowList(), QStringList({"10.0.0.1", "10.0.0.2"}));
    // The file stays empty: the test expects neither SetUp's SetAllowList nor Cancel to write the
    // key.
    EXPECT_TRUE(Stored().isEmpty());
}
}  // namespace
