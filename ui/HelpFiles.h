#pragma once
// Where the help window finds its two files, both named after the program's
// internal name: the compiled pages (".qch") beside the program, and the
// collection (".qhc") that registers them. The help engine writes into the
// collection and keeps journal files beside it, so the collection lives in
// the program's folder only when that folder can be written; otherwise it
// lives in the user's data folder (a copy of the program's collection when
// there is one, else a new one). Main thread only.

#include <QString>

struct HelpFiles {
    QString documentation;  // the .qch: always in the program's folder
    QString collection;     // the .qhc: the program's folder or the data folder
    bool inDataFolder = false;
};

// `programDir` the program's folder, `name` the internal name, `dataDir` the
// user's data folder (created when the collection goes there).
HelpFiles LocateHelpFiles(const QString& programDir, const QString& name, const QString& dataDir);

// True when a file can be created in `dir` (asked by creating one: the
// permission bits do not tell for root, nor for a read-only mount).
bool FolderWritable(const QString& dir);
