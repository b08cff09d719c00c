/*
 * Holds the two fixed tables that map command words to handlers, and the case-insensitive search
 * over them. The dispatcher searches the global table first and the screen table only when that
 * misses. Find walks a table from front to back and returns the first entry whose word matches. No
 * word appears twice in either table, so the order only decides how long a search takes.
 */
#include "command/CommandTable.h"

#include "command/CommandHandlers.h"

namespace commands {
namespace {
// Searched in this order; the words are the protocol and never change.
constexpr CommandEntry kGlobal[] = {
    {"script", Script},       {"trigger", Trigger},     {"showcon", ShowConsole},
    {"hidecon", HideConsole}, {"terminate", Terminate}, {"transmit", Transmit},
    {"destroy", Destroy},
};

// Searched only after the global table misses. The dispatcher also requires a station for the
// screen before any of these handlers runs.
constexpr CommandEntry kScreen[] = {
    {"status", Status}, {"play", Play},     {"queue", Queue},   {"seek", Seek},
    {"stop", Stop},     {"pause", Pause},   {"resume", Resume}, {"restart", Restart},
    {"wipe", Wipe},     {"volume", Volume}, {"text", Text},     {"color", Color},
    {"image", Image},   {"alpha", Alpha},   {"clear", Clear},   {"fadeout", FadeOut},
    {"fadein", FadeIn}, {"fadeto", FadeTo},
};

// Folds only A..Z; every other byte, UTF-8 bytes included, must match exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::span<const CommandEntry> GlobalTable() {
    return kGlobal;
}
std::span<const CommandEntry> ScreenTable() {
    return kScreen;
}

bool EqualsIgnoreCase(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

const CommandEntry* Find(std::span<const CommandEntry> table, const QByteArray& word) {
    for (const CommandEntry& e : table) {
        // fromRawData wraps the literal without copying it, and the size check in EqualsIgnoreCase
        // rejects prefixes, so "stat" does not match "status".
        if (EqualsIgnoreCase(word, QByteArray::fromRawData(e.word, qstrlen(e.word))))
            return &e;
    }
    return nullptr;
}
}  // namespace commands
