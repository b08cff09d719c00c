#pragma once
// The choice of media files to import from a drive or to export from the
// media folders: a table with a check box per file, selection buttons, the
// overwrite switch and, for export, the destination folder.
//
// Main thread only. The files are found by a MediaScan on its own thread;
// while it runs the dialog shows how many files it found so far and the
// table fills when the scan is done. Closing the dialog cancels the scan.

#include <QDialog>
#include <QList>
#include <memory>

#include "ui/FileCopyWorker.h"
#include "ui/MediaScan.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

class MediaDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Import, Export };
    static constexpr int kMinColumn = 140;  // minimum width of every column

    // Import: the files of the drive at `root`, with every subfolder.
    // Export: the files of the video, image and script folders, in this order.
    MediaDialog(Mode mode, const QString& root = {}, QWidget* parent = nullptr);
    ~MediaDialog() override;

    Mode DialogMode() const { return m_mode; }
    bool Scanning() const { return m_scan != nullptr; }
    // The checked rows as copy jobs, in table order.
    QList<CopyJob> Jobs() const;
    bool Overwrite() const;
    // Export: the destination as the operator gave it.
    QString Destination() const;
    // The rows' check boxes.
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);

    void accept() override;

  private slots:
    void handle_ScanDone();
    void handle_ScanTick();
    void handle_SelectDestination();

  private:
    QWidget* BuildDestination();
    QWidget* BuildButtons();
    void Fill(const QList<MediaEntry>& entries);
    // Checks the rows of `type` (null: every row), or unchecks every row.
    void Select(QChar type, bool checked);

    const Mode m_mode;
    QTableWidget* FileList = nullptr;
    QLabel* ScanStatus = nullptr;
    QLineEdit* TargetPath = nullptr;
    QCheckBox* cb_Overwrite = nullptr;
    QPushButton* m_ok = nullptr;
    QTimer* m_scanTick = nullptr;       // child: shows the scan's count while it runs
    std::unique_ptr<MediaScan> m_scan;  // until its `done` has been handled
};
