#pragma once
// The application font of the console: its stored description, and how it
// is handed to every widget. A widget with the property "customFont" keeps
// its own font; one with "customFace" keeps its family and takes the size.

#include <QFont>
#include <QString>

// "Segoe UI", 11 points (the font matching picks a near face where it is missing).
QFont DefaultApplicationFont();

// Largest point size accepted from a stored description.
constexpr double kMaxApplicationFontPoints = 144.0;

// Reads a stored font description. An empty text gives the default; a text
// that does not parse, or an unusable size, is logged and gives the default
// (or the default size).
QFont ParseFontDescription(const QString& text);

// Main thread: makes `font` the application font and gives it to every
// existing widget by the rule above.
void ApplyApplicationFont(const QFont& font);
