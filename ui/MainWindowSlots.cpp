// Requests from other threads (status and configuration documents, popups,
// MIDI timecode), the screen choice, the global buttons and the menu actions.

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <algorithm>

#include "app/ConfigDialog.h"
#include "app/Documents.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "inputs/MidiTimecode.h"
#include "inputs/NetworkDialog.h"
#include "inputs/TriggerTable.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "script/ScriptThread.h"
#include "ui/AppFont.h"
#include "ui/DialogStyle.h"
#include "ui/MainWindow.h"
#include "ui/StationRequests.h"
#include "ui/Tabs.h"
#include "ui/UpdateAgent.h"
#include "web/ServerEvents.h"

void MainWindow::handle_QueryStatus(int iScreen) {
    app::StatusDocument()["midi_clock"] = m_clockText;
    tabVideoControl::FillStatusObject(iScreen);  // nothing unless 0 <= iScreen < station count
}

namespace {
// The configuration document's "active" member: every engine and its script.
QJsonArray ActiveScriptsJson() {
    QJsonArray list;
    for (const EngineScript& e : ActiveScripts())
        list.append(QJsonObject{{"name", e.engine}, {"script", e.script}});
    return list;
}
}  // namespace

void MainWindow::handle_QueryConfig() {
    QJsonObject& config = app::ConfigDocument();
    config = QJsonObject();
    config["active"] = ActiveScriptsJson();
    config["local"] = m_triggers->LocalJson();
    config["clock"] = m_triggers->ClockJson();
    config["screens"] = m_screenSetup->FillScreensMember();
}

ConfigVerbResult MainWindow::handle_ModifyConfig(QByteArray rawJson) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(rawJson, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = error.error != QJsonParseError::NoError
                                ? error.errorString()
                                : QStringLiteral("not an object");
        SystemLog(QtWarningMsg, "Invalid configuration request: %1", why);
        return ConfigVerbResult::Refused(
            QStringLiteral("Invalid configuration request: %1").arg(why));
    }
    // The trigger tables, then the screen setup, act on the verbs they know.
    ConfigVerbResult result = m_triggers->ApplyVerb(document.object());
    if (result.kind == ConfigVerbResult::Kind::Unknown)
        result = m_screenSetup->ApplyScreenVerb(document.object());
    if (result.kind == ConfigVerbResult::Kind::Unknown)
        SystemLog(QtDebugMsg, "Configuration verb %1 has no handler",
                  document.object().value("verb").toString());
    return result;
}

void MainWindow::handle_PopupMessage(QtMsgType argType, QString argHeader, QString argMessage) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (argType) {
        case QtDebugMsg:
            icon = QMessageBox::NoIcon;
            break;
        case QtWarningMsg:
            icon = QMessageBox::Warning;
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            icon = QMessageBox::Critical;
            break;
        case QtInfoMsg:
            icon = QMessageBox::Information;
            break;
    }
    ShowMessageBox(icon, argHeader, argMessage, QMessageBox::Ok, QMessageBox::Ok, nullptr);
}

void MainWindow::handle_ClockMessage(QTime timecode) {
    // The frames travel in the milliseconds field.
    if (!timecode.isValid() || timecode.msec() > 29) {
        SystemLog(QtDebugMsg, "MIDI timecode outside the day ignored");
        return;
    }
    ShowClock(midi::FrameText(timecode));
    m_clockTick = m_tick;
    m_triggers->OnTimecode(timecode);
}

// Timecode may come 30 times a second; a person reads the clock at a tenth
// of that, and each redraw costs the main thread more than the timecode
// itself. The text is kept at once, the label follows at most every
// kClockPaintMs with the newest text.
void MainWindow::ShowClock(const QString& text) {
    m_clockText = text;
    // Hidden (a kiosk), the label is set when the console is shown again.
    if (m_clockPaint.isActive() || !isVisible())
        return;
    const qint64 since = m_clockShown.isValid() ? m_clockShown.elapsed() : kClockPaintMs;
    if (since >= kClockPaintMs)
        PaintClock();
    else
        m_clockPaint.start(static_cast<int>(kClockPaintMs - since));
}

void MainWindow::PaintClock() {
    if (m_midiClock->text() == m_clockText)
        return;
    m_midiClock->setText(m_clockText);
    m_clockShown.start();
}

void MainWindow::handle_ScreenConfig() {
    FillScreenChoice();
    m_systemControl->Refresh();  // the screens' script engines
    PostServerEvent(QStringLiteral("screen"));
}

// The choice keeps the screen it showed: the same station, wherever a
// delete moved it; nothing when that station was deleted. Without a station
// chosen before, the previous index (or the first screen) is taken.
void MainWindow::FillScreenChoice() {
    const int previous = m_screenChoice->currentIndex();
    const StationRef chosen = ui::CurrentStation();
    {
        QSignalBlocker block(m_screenChoice);
        m_screenChoice->clear();
        const int count = app::screenCount.load();
        for (int i = 0; i < count; ++i)
            m_screenChoice->addItem(
                QStringLiteral("[%1] %2").arg(QString::number(i + 1), app::screens[i].name));
        int select = count > 0 ? (previous >= 0 && previous < count ? previous : 0) : -1;
        if (chosen) {
            const std::shared_ptr<const StationList> table = app::Stations();
            const auto at = std::find(table->begin(), table->end(), chosen);
            select = at == table->end() ? -1 : static_cast<int>(at - table->begin());
            if (select >= count)
                select = -1;
        }
        m_screenChoice->setCurrentIndex(select);
    }
    choicePickScreen(m_screenChoice->currentIndex());
}

void MainWindow::buttonStopAllScreens() {
    StopAllStations();
}

void MainWindow::buttonClearAllOverlays() {
    ClearAllStationOverlays();
}

void MainWindow::buttonStopAllScripts() {
    StopAllScripts();
}

void MainWindow::on_actionNetwork_triggered() {
    NetworkDialog dialog(this);
    PrepareDialog(&dialog);
    dialog.exec();
}

void MainWindow::on_actionFont_triggered() {
    QFontDialog dialog(m_appFont, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(false);
    PrepareDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_appFont = dialog.selectedFont();
    ApplyApplicationFont(m_appFont);
}

void MainWindow::on_actionConfig_triggered() {
    ConfigDialog dialog(this);
    connect(&dialog, &ConfigDialog::foldersChanged, this, &MainWindow::ArmFolderWatchers);
    dialog.exec();
}

void MainWindow::on_actionUpdate_triggered() {
    m_updates->Check();
}

void MainWindow::on_actionAbout_triggered() {
    const QString text = QStringLiteral("%1\nVersion %2\nBuilt %3 %4\nRunning as %5\nQt %6")
                             .arg(app::productName, app::productVersion, __DATE__, __TIME__,
                                  app::elevated ? "Administrator" : "User", qVersion());
    ShowMessageBox(QMessageBox::Information, tr("About %1").arg(app::productName), text,
                   QMessageBox::Ok, QMessageBox::Ok, this);
}
