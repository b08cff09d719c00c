#pragma once
// The two text routines of the script editor that the web remote shares:
// turning a typed name into a safe script name, and turning editor text into
// the lines of a script file. Free functions without widgets; any thread.

#include <QString>
#include <QStringList>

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
