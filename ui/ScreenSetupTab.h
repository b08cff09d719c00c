#pragma once
// The Screen Setup tab: the screen table, and buttons to create and delete
// screens; a double-click on a row modifies that screen. Changes go through
// the screen setup (ui/ScreenSetup.h) like the web remote's screen verbs;
// after each the list is refilled and the main window is told.
//
// Main thread only.

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include "app/Documents.h"

class QPushButton;
class QTableWidget;

class tabScreenSetup : public QWidget {
    Q_OBJECT
  public:
    explicit tabScreenSetup(QWidget* parent = nullptr);

    void RefreshScreenList();
    QJsonArray FillScreensMember() const;
    // The screen verbs of the configuration requests; Unknown for the rest.
    ConfigVerbResult ApplyScreenVerb(const QJsonObject& json);
    void DeleteScreenAt(int index);

  private:
    void CreateScreen();
    void ModifyScreen(int row);
    void DeleteSelected();
    // Refills the list and tells the main window (queued) after a change.
    void Changed();

    QTableWidget* ScreenList = nullptr;
    QPushButton* CreateButton = nullptr;
    QPushButton* DeleteButton = nullptr;
};
