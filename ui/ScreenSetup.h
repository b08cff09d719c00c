#pragma once
// The screen table's changes: create, modify and delete a screen, each
// applied at once to the stations and saved. The Screen Setup tab's buttons
// and dialog and the web remote's screen verbs both come here, so both act
// the same way.
//
// Main thread only: the screen records (app::screens) belong to it; the
// station table is published for the other threads (playback/StationTable.h).

#include <QJsonArray>
#include <QJsonObject>

#include "app/Documents.h"
#include "app/Settings.h"

namespace screensetup {
// The text a create gets when the table is full.
QString FullText();

bool CanCreate();
// Appends `record` (an empty name becomes "Screen %d" with the new screen's
// number), starts its station, which shows the record at once, and saves the
// configuration. False, with nothing changed, when 32 screens exist.
bool CreateScreen(ScreenRecord record);
// Replaces the record at `index`, applies it to its station and saves;
// false for an index out of range.
bool ModifyScreen(int index, const ScreenRecord& record);
// Removes the record at `index`, saves, takes its station out of the table
// (the following stations are renumbered, no screen stays in a sync group)
// and stops it within 5000 ms. False for an index out of range.
bool DeleteScreenAt(int index);

// The "screens" member of the configuration document.
QJsonArray ScreensMember();
// A record from the members of a "create-screen" or "modify-screen" request.
ScreenRecord RecordFromJson(const QJsonObject& object);
// Acts on "create-screen", "modify-screen" and "delete-screen"; any other
// verb is Unknown. Done means the table changed.
ConfigVerbResult ApplyScreenVerb(const QJsonObject& object);
}  // namespace screensetup
