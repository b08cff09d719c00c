#pragma once
// The console's "Overlay Text" tab: a message with its font, colour, alpha,
// scale, alignment and rectangle, put over the selected screen's video, and
// the equivalent "text" command line for scripts and show controllers.
//
// Main thread only; every widget and field below belongs to it. The tab sets
// the selected station's overlay text under the overlay's own lock and asks
// the station to redraw (a posted message); nothing blocks.

#include <QColor>
#include <QFont>
#include <QWidget>

class QButtonGroup;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSettings;
class QSpinBox;

class tabOverlayText : public QWidget {
    Q_OBJECT
  public:
    explicit tabOverlayText(QWidget* parent = nullptr);

    // The "OverlayText" group of the settings.
    void LoadTabSettings(QSettings& settings);
    void SaveTabSettings(QSettings& settings) const;

    QColor TextColor() const { return m_colour; }
    QFont TextFont() const { return m_font; }
    // The command line Apply Text shows for the tab's current values.
    QString CommandLine() const;

  private:
    QGroupBox* Box(const char* name, const QString& title, QWidget* content);
    QWidget* BuildTextColumn();
    QWidget* BuildControlColumn();
    QGroupBox* BuildFontBox();
    QGroupBox* BuildAlignBox();
    QPushButton* AddButton(const char* name, const QString& text, QWidget* parent);
    void Connect();

    void ApplyText();
    void ClearText();
    void PickTextColor();
    void PickTextFont();
    void ShowSamples();
    // The checked alignment's word ("left", "center", "right") and flags.
    QString AlignWord() const;
    int AlignFlags() const;

    QColor m_colour{0, 0, 0};
    QFont m_font;

    QPlainTextEdit* TextMessage = nullptr;
    QPushButton* ApplyMessage = nullptr;
    QPushButton* ClearMessage = nullptr;
    QPushButton* SelectFont = nullptr;
    QPushButton* SelectColor = nullptr;
    QLabel* ColorSample = nullptr;
    QDoubleSpinBox* TextScale = nullptr;
    QSpinBox* AlphaChannel = nullptr;
    QButtonGroup* AlignGroup = nullptr;
    QRadioButton* RadioLeft = nullptr;
    QRadioButton* RadioCenter = nullptr;
    QRadioButton* RadioRight = nullptr;
    QLineEdit* TextRect = nullptr;
    QLineEdit* TextCommand = nullptr;
    QLabel* TextPreview = nullptr;
};
