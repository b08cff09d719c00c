/*
 * Builds the overlay text tab from two columns of widgets, then pushes its message and style to
 * the selected station's overlay. The constructor creates every widget through the Build methods
 * before Connect wires the four buttons. The colour and font live in m_colour and m_font rather
 * than in widgets. Alpha, scale, alignment and rectangle are read from their widgets only when
 * Apply Text runs or the command line is built. LoadTabSettings and SaveTabSettings carry the same
 * values through the "OverlayText" settings group.
 */
#include "ui/OverlayTextTab.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "command/TaskEngine.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"
#include "ui/ColorChoice.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"

namespace {
// Horizontal alignment with vertical centring, in the toolkit flags the
// overlay draws with (the values the text command sets too).
constexpr int kAlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kAlignCenter = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kAlignRight = Qt::AlignRight | Qt::AlignVCenter;

// Hands the field to TaskEngine::ReadRect as UTF-8 bytes, so the tab and the text command read a
// rectangle the same way.
QRect ParseRect(const QString& text) {
    return TaskEngine::ReadRect(text.toUtf8());
}
}  // namespace

tabOverlayText::tabOverlayText(QWidget* parent) : QWidget(parent), m_font(DefaultOverlayFont()) {
    setObjectName(QStringLiteral("tabOverlayText"));
    setWhatsThis(QStringLiteral("OverlayText.html"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(BuildTextColumn(), 1);
    layout->addWidget(BuildControlColumn(), 0);
    // Must follow the Build calls: the buttons it connects are created there and are still null
    // before them.
    Connect();
    // Makes centred the starting alignment once the button group exists; LoadTabSettings may
    // change it later.
    RadioCenter->setChecked(true);
    ShowSamples();
}

QGroupBox* tabOverlayText::Box(const char* name, const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(QLatin1String(name));
    // The content is reparented to the box, so the box owns it and deletes it with itself,
    // whatever parent the caller gave.
    content->setParent(box);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

QPushButton* tabOverlayText::AddButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setMinimumHeight(30);
    return button;
}

QWidget* tabOverlayText::BuildTextColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    TextMessage = new QPlainTextEdit(column);
    TextMessage->setObjectName(QStringLiteral("TextMessage"));
    TextMessage->setTabChangesFocus(true);
    layout->addWidget(Box("MessageBox", QStringLiteral("Text Message"), TextMessage), 1);
    TextCommand = new QLineEdit(column);
    TextCommand->setObjectName(QStringLiteral("TextCommand"));
    // Only ApplyText fills this field, with CommandLine's output, so the operator can copy it into
    // scripts.
    TextCommand->setReadOnly(true);
    layout->addWidget(Box("CommandBox", QStringLiteral("Script/Network Command"), TextCommand));
    TextPreview = new QLabel(QStringLiteral("Preview Text"), column);
    TextPreview->setObjectName(QStringLiteral("TextPreview"));
    TextPreview->setAlignment(Qt::AlignCenter);
    TextPreview->setMinimumHeight(90);
    TextPreview->setProperty("customFont", true);
    layout->addWidget(Box("PreviewBox", QStringLiteral("Font Preview"), TextPreview));
    return column;
}

QWidget* tabOverlayText::BuildControlColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QWidget(column);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    ApplyMessage = AddButton("ApplyMessage", QStringLiteral("Apply Text"), buttons);
    ClearMessage = AddButton("ClearMessage", QStringLiteral("Clear Text"), buttons);
    row->addWidget(ApplyMessage);
    row->addWidget(ClearMessage);
    layout->addWidget(Box("ControlBox", QStringLiteral("Overlay Control"), buttons));
    layout->addWidget(BuildFontBox());
    TextScale = new QDoubleSpinBox(column);
    TextScale->setObjectName(QStringLiteral("TextScale"));
    // Scale runs from 1.0 to 10.0 in steps of 0.1; CommandLine prints it with one decimal, so 2.5
    // appears as scale=2.5.
    TextScale->setRange(1.0, 10.0);
    TextScale->setDecimals(1);
    TextScale->setSingleStep(0.1);
    TextScale->setValue(1.0);
    AlphaChannel = new QSpinBox(column);
    AlphaChannel->setObjectName(QStringLiteral("AlphaChannel"));
    // Alpha is kept apart from m_colour and merged into a copy of the colour only when applying or
    // building the command; 255 is opaque.
    AlphaChannel->setRange(0, 255);
    AlphaChannel->setValue(255);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(Box("ScaleBox", QStringLiteral("Text Scale"), TextScale));
    numbers->addWidget(Box("AlphaBox", QStringLiteral("Alpha"), AlphaChannel));
    layout->addLayout(numbers);
    layout->addWidget(BuildAlignBox());
    TextRect = new QLineEdit(column);
    TextRect->setObjectName(QStringLiteral("TextRect"));
    TextRect->setPlaceholderText(QStringLiteral("0,0,0,0"));
    // Only digits and commas can be typed, so no negative value can be entered; an empty field is
    // accepted and goes to ParseRect as is.
    TextRect->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9,]*$")), TextRect));
    layout->addWidget(Box("RectBox", QStringLiteral("Text Rectangle"), TextRect));
    layout->addStretch(1);
    return column;
}

QGroupBox* tabOverlayText::BuildFontBox() {
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    SelectFont = AddButton("SelectFont", QStringLiteral("Select Font"), content);
    SelectColor = AddButton("SelectColor", QStringLiteral("Select Color"), content);
    ColorSample = new QLabel(QStringLiteral("#000000"), content);
    ColorSample->setObjectName(QStringLiteral("ColorSample"));
    ColorSample->setAlignment(Qt::AlignCenter);
    ColorSample->setMinimumWidth(80);
    row->addWidget(SelectFont);
    row->addWidget(SelectColor);
    row->addWidget(ColorSample, 1);
    return Box("FontBox", QStringLiteral("Font Selection"), content);
}

QGroupBox* tabOverlayText::BuildAlignBox() {
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    // The group makes the three radio buttons exclusive and gives them the ids that
    // SaveTabSettings stores.
    AlignGroup = new QButtonGroup(this);
    AlignGroup->setObjectName(QStringLiteral("AlignGroup"));
    RadioLeft = new QRadioButton(QStringLiteral("Left"), content);
    RadioCenter = new QRadioButton(QStringLiteral("Center"), content);
    RadioRight = new QRadioButton(QStringLiteral("Right"), content);
    RadioLeft->setObjectName(QStringLiteral("RadioLeft"));
    RadioCenter->setObjectName(QStringLiteral("RadioCenter"));
    RadioRight->setObjectName(QStringLiteral("RadioRight"));
    for (QRadioButton* r : {RadioLeft, RadioCenter, RadioRight}) {
        AlignGroup->addButton(r);  // automatic ids: -2, -3, -4
        row->addWidget(r);
    }
    return Box("AlignBox", QStringLiteral("Text Alignment"), content);
}

void tabOverlayText::Connect() {
    connect(ApplyMessage, &QPushButton::clicked, this, &tabOverlayText::ApplyText);
    connect(ClearMessage, &QPushButton::clicked, this, &tabOverlayText::ClearText);
    connect(SelectColor, &QPushButton::clicked, this, &tabOverlayText::PickTextColor);
    connect(SelectFont, &QPushButton::clicked, this, &tabOverlayText::PickTextFont);
}

// Returns an empty word when no button is checked, which leaves align= with nothing after it in
// the command line.
QString tabOverlayText::AlignWord() const {
    if (RadioLeft->isChecked())
        return QStringLiteral("left");
    if (RadioCenter->isChecked())
        return QStringLiteral("center");
    if (RadioRight->isChecked())
        return QStringLiteral("right");
    return QString();
}

int tabOverlayText::AlignFlags() const {
    if (RadioLeft->isChecked())
        return kAlignLeft;
    if (RadioCenter->isChecked())
        return kAlignCenter;
    if (RadioRight->isChecked())
        return kAlignRight;
    return 0;
}

QString tabOverlayText::CommandLine() const {
    // The copy gets the spin box's alpha, and HexArgb writes it as #AARRGGBB; for example, alpha
    // 128 over black gives #80000000.
    QColor colour = m_colour;
    colour.setAlpha(AlphaChannel->value());
    QString line =
        QStringLiteral("text \"%1\" font=\"%2\" color=%3 align=%4 scale=%5")
            .arg(TextMessage->toPlainText(), m_font.toString(), colour.name(QColor::HexArgb),
                 AlignWord(), QString::number(TextScale->value(), 'f', 1));
    // A rectangle with positive width and height is written with all four numbers. Otherwise only
    // its position is written, and only when both coordinates are at least 1. Otherwise no rect
    // member is added. For example, width 0 at x=5, y=3 gives rect=5,3, while x=0 drops the
    // member.
    const QRect r = ParseRect(TextRect->text());
    if (r.width() > 0 && r.height() > 0)
        line += QStringLiteral(" rect=%1,%2,%3,%4")
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height());
    else if (r.x() >= 1 && r.y() >= 1)
        line += QStringLiteral(" rect=%1,%2").arg(r.x()).arg(r.y());
    return line;
}

void tabOverlayText::ApplyText() {
    // Does nothing without a selected station, an overlay on it, or message text; the command line
    // then keeps its previous text.
    const StationRef s = ui::CurrentStation();
    const QString text = TextMessage->toPlainText();
    ImageWindow* overlay = s ? s->Overlay() : nullptr;
    if (!overlay || text.isEmpty())
        return;
    QColor colour = m_colour;
    colour.setAlpha(AlphaChannel->value());
    // Starts from the overlay's current settings, so any field this tab does not set keeps its
    // value.
    OverlayText settings = overlay->TextSettings();
    settings.font = m_font;
    settings.alignment = AlignFlags();
    settings.colour = colour;
    settings.scale = TextScale->value();
    settings.rect = ParseRect(TextRect->text());
    settings.text = text;
    overlay->SetTextSettings(settings);  // all at once, under the overlay's lock
    // Posted after the settings are stored, so the redraw the station runs sees the new text.
    s->Post(stationmsg::RenderOverlay);
    TextCommand->setText(CommandLine());
}

// Only empties the overlay's text; the message box, the style controls and the command line are
// left as they are.
void tabOverlayText::ClearText() {
    if (const StationRef s = ui::CurrentStation())
        s->SetOverlayText(QString());
}

void tabOverlayText::PickTextColor() {
    // The samples are refreshed only when the picker reports a choice; m_colour is handed to the
    // picker itself.
    if (PickColor(this, m_colour))
        ShowSamples();
}

void tabOverlayText::PickTextFont() {
    if (PickFont(this, m_font))
        ShowSamples();
}

void tabOverlayText::ShowSamples() {
    ShowColorSample(ColorSample, m_colour);
    TextPreview->setFont(m_font);
    // The preview is drawn in the chosen font and names its family and point size; for example, a
    // 24-point font shows its family followed by Size:24. QFont reports -1 as the point size of a
    // font sized in pixels.
    TextPreview->setText(QStringLiteral("%1 Size:%2").arg(m_font.family()).arg(m_font.pointSize()));
}

void tabOverlayText::LoadTabSettings(QSettings& s) {
    s.beginGroup(QStringLiteral("OverlayText"));
    TextMessage->setPlainText(s.value("Message").toString());
    QFont font = DefaultOverlayFont();
    const QString fontText = s.value("Font").toString();
    // An empty value keeps the default font, and the default is also restored when fromString
    // cannot parse the stored text.
    if (!fontText.isEmpty() && !font.fromString(fontText))
        font = DefaultOverlayFont();
    m_font = font;
    // A missing value reads as black, and an unreadable colour string falls back to black too.
    const QColor colour(s.value("Color", "#000000").toString());
    m_colour = colour.isValid() ? colour : QColor(0, 0, 0);
    // QSpinBox clamps a stored value outside 0 to 255 into that range; the same holds for the
    // scale below and its 1.0 to 10.0 range.
    AlphaChannel->setValue(s.value("Alpha", 255).toInt());
    // The stored default (1) is no button's id: the overlay's own default,
    // centred, is checked then.
    QAbstractButton* align = AlignGroup->button(s.value("Align", 1).toInt());
    (align ? align : RadioCenter)->setChecked(true);
    TextScale->setValue(s.value("Scale", 1.0).toDouble());
    TextRect->setText(s.value("Rect").toString());
    s.endGroup();
    ShowSamples();
}

void tabOverlayText::SaveTabSettings(QSettings& s) const {
    s.beginGroup(QStringLiteral("OverlayText"));
    s.setValue("Message", TextMessage->toPlainText());
    s.setValue("Font", m_font.toString());
    // name() writes #RRGGBB without alpha; alpha is stored separately under Alpha.
    s.setValue("Color", m_colour.name());
    s.setValue("Alpha", AlphaChannel->value());
    // checkedId gives -2, -3 or -4 for a checked button and -1 for none; LoadTabSettings turns any
    // id without a button into centred.
    s.setValue("Align", AlignGroup->checkedId());
    s.setValue("Scale", TextScale->value());
    s.setValue("Rect", TextRect->text());
    s.endGroup();
}
