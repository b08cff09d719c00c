#pragma once
// The dialog that lets the operator pick a video, image or script of the
// media folders; the script editor inserts the chosen name at its cursor.
//
// Main thread only.

#include <QDialog>

class QListWidget;

class PickDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Kind { Video, Image, Script };
    static constexpr int kWidth = 838;
    static constexpr int kHeight = 604;

    explicit PickDialog(Kind kind, QWidget* parent = nullptr);

    // The name of the list's current row, or empty without one.
    QString Chosen() const;
    QListWidget* List() const { return FileList; }

  private:
    QListWidget* FileList;
};
