#pragma once
// Script files and their loader: the line grammar (labels, VAR and POOL
// declarations, statements), reading a file or a list of lines into a
// LoadedScript, and the script error report shared with the interpreter.
// A LoadedScript belongs to one script thread and is touched only by it.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

#include "script/NumberPool.h"

struct ScriptStatement {
    QString text;  // as written: untrimmed, case kept
    int line = 0;  // 1-based, counting blank and comment lines
};

struct LoadedScript {
    QString name;
    QList<ScriptStatement> statements;
    QHash<QString, int> labels;           // upper-case name -> statement index
    QHash<QString, int32_t> variables;    // upper-case name -> value
    std::map<QString, NumberPool> pools;  // upper-case name -> pool
    int position = 0;                     // index of the next statement to run
    bool popup = false;                   // errors also open a message window

    // Empties statements, labels, variables and pools; keeps name and flag.
    void Discard();
};

namespace scriptload {

// Limits that keep a hostile or broken file from exhausting memory. A script
// beyond them is refused as a whole ("Script too large: %1").
constexpr qint64 kMaxScriptBytes = 4 * 1024 * 1024;  // file size / total characters
constexpr int kMaxScriptEntries = 100000;            // statements + declarations
// All pools of one script together; a single pool is limited by NumberPool.
constexpr int64_t kMaxPoolNumbers = 4000000;

// Receives every load-time error: message, line number, line as written.
using ErrorSink = std::function<void(const QString&, int, const QString&)>;

enum class LoadStatus { Ok, Unreadable, TooLarge };

// Classifies and records one line after another.
class ScriptParser {
  public:
    ScriptParser(LoadedScript& script, ErrorSink report);
    // False once the script has grown beyond the limits.
    bool AddLine(const QString& text, int lineNumber);

  private:
    void AddLabel(const QString& token, int lineNumber);
    void AddVariable(const QStringList& tokens, const QString& text, int lineNumber);
    void AddPool(const QStringList& tokens, const QString& text, int lineNumber);

    LoadedScript& m_script;
    ErrorSink m_report;
    int m_entries = 0;
    int64_t m_poolNumbers = 0;
};

// Reads a UTF-8 file (a leading byte-order mark is skipped; lines end at LF
// or CR LF) into the script. Unreadable: missing, not a regular file, or
// unopenable.
LoadStatus ParseFile(const QString& path, LoadedScript& script, const ErrorSink& report);
// The same for the bytes of a file already read.
LoadStatus ParseBytes(const QByteArray& data, LoadedScript& script, const ErrorSink& report);
LoadStatus ParseLines(const QStringList& lines, LoadedScript& script, const ErrorSink& report);

// Editor text as lines: CR LF and lone CR become LF, then split at LF.
QStringList SplitScriptText(const QString& text);

// Upper-cases and splits at runs of white space, dropping empty tokens.
QStringList Tokenize(const QString& text);
// Decimal integer of a whole token; false when it is not one.
bool ReadInteger(const QString& token, int32_t& value);

// WARN line, and for popup scripts a queued message window on the main
// window (the caller does not wait for it).
void ReportScriptError(const QString& scriptName, bool popup, const QString& message, int line,
                       const QString& text);

}  // namespace scriptload
