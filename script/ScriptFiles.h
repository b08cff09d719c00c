#pragma once
// Finding a script's file. A script is "<name>.TXT" in the scripts folder,
// but files that arrive by upload, import or a copy from another machine
// often carry the suffix in lower or mixed case ("show.txt"), and Linux file
// names are case-sensitive. Every place that turns a name into a file (the
// "script" command, triggers, the start script, the script editor) goes
// through these routines, so they all agree on which file a name means.
//
// Pure functions of the file system; any thread.

#include <QString>

// The regular file "<stem><suffix>": the exact name when it exists, else the
// first file of the stem's folder (in case-sensitive name order) whose name
// is the stem followed by the suffix in any case. Empty when there is none.
// The stem itself is matched exactly.
QString FindSuffixedFile(const QString& stemPath, const QString& suffix);

// The file of script `name` in `folder`: the existing file as found by
// FindSuffixedFile with ".TXT", else the exact "<folder>/<name>.TXT" (the
// name a new file gets); absolute. Empty when the folder is empty.
QString ScriptFilePath(const QString& folder, const QString& name);

// Whether script `name` has a file in `folder` (any case of the suffix).
bool ScriptFileExists(const QString& folder, const QString& name);

inline const QString kScriptSuffix = QStringLiteral(".TXT");
