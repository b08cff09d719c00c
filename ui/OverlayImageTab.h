#pragma once
// The console's "Overlay Image" tab: the images folder shown as a table, an
// image, a solid colour or a colour fade over the selected screen's video.
//
// Main thread only; every widget and field below belongs to it. The tab acts
// through the selected station's overlay operations (which render on the
// station's thread) and its fader's colour fades; none of them blocks.

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
class QSettings;
class QSpinBox;
class QTableWidget;

class tabOverlayImage : public QWidget {
    Q_OBJECT
  public:
    explicit tabOverlayImage(QWidget* parent = nullptr);

    // Logs the refresh, then refills the image table (the folder changed).
    void RefreshFiles();
    // The "OverlayImage" group of the settings.
    void LoadTabSettings(QSettings& settings);
    void SaveTabSettings(QSettings& settings) const;

    QColor SolidColor() const { return m_solid; }

  private:
    QWidget* BuildControls();
    QWidget* BuildSolidGroup();
    QWidget* BuildFadeGroups();
    QPushButton* AddButton(const char* name, const QString& text, QWidget* parent);
    void Connect();

    void FillTable();
    void ApplyImage();
    void DeleteImage();
    void ClearOverlay();
    void ApplyColor();
    void PickSolidColor();
    void Fade(int mode);

    QColor m_solid{0, 0, 0};

    QTableWidget* ImageList = nullptr;
    QPushButton* RefreshImage = nullptr;
    QPushButton* ApplyImageButton = nullptr;
    QPushButton* DeleteImageButton = nullptr;
    QPushButton* ClearImage = nullptr;
    QPushButton* SolidColorButton = nullptr;
    QLabel* SolidSample = nullptr;
    QSpinBox* ImageAlpha = nullptr;
    QPushButton* ApplyColorButton = nullptr;
    QPushButton* ClearColor = nullptr;
    QPushButton* FadeOut = nullptr;
    QPushButton* FadeIn = nullptr;
    QSpinBox* FadeStep = nullptr;
    QSpinBox* FadeDelay = nullptr;
};
