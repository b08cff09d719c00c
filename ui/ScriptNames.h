#pragma once
// The routines of the script editor that the web remote shares: turning a
// typed name into a safe script name, turning editor text into the lines of
// a script file or of a test run, and writing a file whole. Free functions
// without widgets; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The script name a test run of the editor's text goes by.
inline const QString kEditorScriptName = QStringLiteral("*ScriptEditor*");

// A name usable as a script file name in the scripts folder, or empty when
// nothing usable is left: characters that are not allowed in file names
// become "-", control characters go, the text is decomposed (Unicode form D)
// and trimmed, leading and trailing dots and spaces go, and reserved device
// names ("CON", "LPT1.txt", ...) get "00PS_" in front.
QString SanitizeScriptName(const QString& name);

struct ScriptLines {
    QStringList lines;  // trimmed; ends with one empty line when the text needs a final break
    int count = 0;      // lines kept, without that final empty line
};

// Splits `text` at CR LF, lone CR and LF and trims every line. With
// `compact`, empty lines before the first kept line go and every run of
// empty lines becomes one. Joining the lines with a line break gives text
// that ends with a line break.
ScriptLines SplitScriptLines(const QString& text, bool compact);

// The lines a test run hands to the system engine: split without compaction
// (so that reported line numbers match the text's), without the final empty
// line a closing break leaves.
QStringList ScriptTestLines(const QString& text);

// Writes `bytes` to `path` whole or not at all: a temporary file in the same
// folder is renamed over the old file only once everything is written, so a
// failure (open, write, rename) leaves the old file as it was. False with
// the reason in `error` on failure.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString& error);
