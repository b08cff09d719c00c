#pragma once
// "Network Security Configuration": edits the allow list of senders whose
// UDP commands and HTTP requests are accepted. Main thread only.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

class NetworkDialog : public QDialog {
    Q_OBJECT
  public:
    explicit NetworkDialog(QWidget* parent = nullptr);

    // The validator's pattern: four dotted-decimal octets 0..255.
    static QString AddressPattern();

  public slots:
    void accept() override;

  private slots:
    void on_buttonCreate_clicked();
    void on_buttonDelete_clicked();

  private:
    QWidget* BuildListGroup();
    QWidget* BuildAddressGroup();

    QListWidget* AddressList = nullptr;
    QLineEdit* NetAddress = nullptr;
    QPushButton* buttonCreate = nullptr;
    QPushButton* buttonDelete = nullptr;
};
