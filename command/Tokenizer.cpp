// Cutting a command line into tokens. The space character is the only
// separator; double quotes group words and are stripped from the ends of a
// token, its key and its value. Nothing is ever unescaped: a quote written
// after a backslash stays in the text together with its backslash.

#include "command/TaskEngine.h"

namespace {

bool IsQuoted(const QByteArray& s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

QByteArray StripQuotes(const QByteArray& s) {
    return IsQuoted(s) ? s.mid(1, s.size() - 2) : s;
}

CommandToken MakeToken(const QByteArray& raw) {
    const QByteArray text = StripQuotes(raw);
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return {text, QByteArray()};
    return {StripQuotes(text.left(eq)), StripQuotes(text.mid(eq + 1))};
}

}  // namespace

bool TaskEngine::Tokenize(const QByteArray& line, QList<CommandToken>& out, QString* error) {
    out.clear();
    // The text ends at the first zero byte, as a C string would.
    const qsizetype nul = line.indexOf('\0');
    const QByteArray text = nul < 0 ? line : line.left(nul);
    const qsizetype n = text.size();
    bool quoted = false;
    qsizetype i = 0;
    while (true) {
        while (!quoted && i < n && text[i] == ' ') ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        for (; i < n; ++i) {
            const char c = text[i];
            if (c == ' ' && !quoted)
                break;
            // An escaped quote (after a backslash) does not toggle; the
            // first character of the line has nothing before it.
            if (c == '"' && !(i > 0 && text[i - 1] == '\\'))
                quoted = !quoted;
        }
        if (quoted)
            break;  // the raw token ran to the end inside quotes
        out.append(MakeToken(text.mid(start, i - start)));
    }
    if (quoted) {
        out.clear();
        if (error)
            *error = QStringLiteral("Unbalanced quotes in command");
        return false;
    }
    return true;
}
