#pragma once
// The two command tables and the contract of a handler. A handler reads its
// arguments from the engine, and either sends its one "[OK] " / "[STATUS] "
// reply itself (then acts) and returns CommandResult::Ok(), or returns the
// text of its error; the dispatcher sends every error as "[ERR] " + text.

#include <QByteArray>
#include <span>

class TaskEngine;

struct CommandResult {
    bool ok = true;
    QByteArray error;  // without the "[ERR] " prefix

    static CommandResult Ok() { return {}; }
    static CommandResult Error(const QByteArray& text) { return {false, text}; }
};

using CommandHandler = CommandResult (*)(TaskEngine& engine);

struct CommandEntry {
    const char* word;  // lower case
    CommandHandler handler;
};

namespace commands {
// Global commands: no screen needed, searched first.
std::span<const CommandEntry> GlobalTable();
// Screen commands: the screen must be 1..N before the handler runs.
std::span<const CommandEntry> ScreenTable();
// ASCII case-insensitive lookup; nullptr when the word is not in the table.
const CommandEntry* Find(std::span<const CommandEntry> table, const QByteArray& word);
// ASCII case-insensitive equality of two byte strings of equal length.
bool EqualsIgnoreCase(const QByteArray& a, const QByteArray& b);
}  // namespace commands
