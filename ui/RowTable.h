#pragma once
// The console's lists: read-only tables whose rows are chosen whole, one at a
// time, without a row header. Callers set how the columns share the width.
// Main thread only.

#include <QStringList>

class QTableWidget;
class QWidget;

QTableWidget* MakeRowTable(const char* objectName, const QStringList& columns, QWidget* parent);
