/*
 * Turns script text into a LoadedScript. ParseFile reads at most one byte past the size limit and
 * hands the bytes to ParseBytes, which cuts them into lines; ParseLines takes lines that are
 * already split. Both feed each line with its 1-based number to a single ScriptParser, which skips
 * blank and '#' lines, records labels, VAR and POOL declarations in the script's tables and keeps
 * every other line as a statement. Errors within a line go to the error sink and loading goes on;
 * only the entry and size limits stop a load. ReportScriptError writes the log line and, for popup
 * scripts, may queue a message window.
 */
#include "script/ScriptLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>

#include "platform/Log.h"
#include "platform/MainHub.h"
#include "platform/QueuedCall.h"

// Name and popup flag are kept so the load that follows reuses them; position returns to the first
// statement.
void LoadedScript::Discard() {
    statements.clear();
    labels.clear();
    variables.clear();
    pools.clear();
    position = 0;
}

namespace scriptload {

QStringList Tokenize(const QString& text) {
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    // Upper-casing before splitting makes keywords, labels, variable names and pool names all
    // match regardless of how they were typed.
    QStringList parts = text.toUpper().split(kSpace, Qt::SkipEmptyParts);
    QStringList tokens;
    tokens.reserve(parts.size());
    for (const QString& part : parts) {
        QString token = part.trimmed();
        if (!token.isEmpty())
            tokens.append(token);
    }
    return tokens;
}

bool ReadInteger(const QString& token, int32_t& value) {
    bool ok = false;
    // Base 10 only, and a value that does not fit in int fails; on failure the caller's value is
    // left untouched.
    int v = token.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

namespace {
int32_t IntegerOrZero(const QString& token) {
    int32_t v = 0;
    return ReadInteger(token, v) ? v : 0;
}
}  // namespace

ScriptParser::ScriptParser(LoadedScript& script, ErrorSink report)
    : m_script(script), m_report(std::move(report)) {}

bool ScriptParser::AddLine(const QString& text, int lineNumber) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return true;
    // Counted only after blank and comment lines are skipped. With kMaxScriptEntries at 100000,
    // the entry that makes the count 100001 stops the whole load.
    if (++m_entries > kMaxScriptEntries)
        return false;
    QStringList tokens = Tokenize(trimmed);
    if (tokens.isEmpty())
        return true;
    const QString& first = tokens.first();
    if (first.startsWith(QLatin1Char(':'))) {
        AddLabel(first, lineNumber);
    } else if (first == QLatin1String("VAR")) {
        AddVariable(tokens, text, lineNumber);
    } else if (first == QLatin1String("POOL")) {
        AddPool(tokens, text, lineNumber);
    } else {
        // Stored as written rather than as tokens; the runner tokenizes it again each time it
        // runs, and commands receive the original case.
        m_script.statements.append({text, lineNumber});
    }
    return true;
}

void ScriptParser::AddLabel(const QString& token, int lineNumber) {
    QString label = token.mid(1);
    SystemLog(QtDebugMsg, "SCRIPT:%1 LINE:%2 LABEL:%3", m_script.name, lineNumber, label);
    // A later declaration of the same name wins.
    m_script.labels.insert(label, static_cast<int>(m_script.statements.size()));
}

void ScriptParser::AddVariable(const QStringList& tokens, const QString& text, int lineNumber) {
    if (tokens.size() < 2) {
        m_report(QStringLiteral("Missing variable name"), lineNumber, text);
        return;
    }
    // A missing or non-numeric initial value becomes 0 without an error. A repeated VAR overwrites
    // the earlier value, unlike POOL.
    int32_t init = tokens.size() > 2 ? IntegerOrZero(tokens[2]) : 0;
    SystemLog(QtDebugMsg, "SCRIPT:%1 LINE:%2 VAR:%3 INIT:%4", m_script.name, lineNumber, tokens[1],
              init);
    m_script.variables.insert(tokens[1], init);
}

void ScriptParser::AddPool(const QStringList& tokens, const QString& text, int lineNumber) {
    if (tokens.size() < 4) {
        m_report(QStringLiteral("Missing pool minimum and/or maximum values"), lineNumber, text);
        return;
    }
    const QString& name = tokens[1];
    int32_t minimum = IntegerOrZero(tokens[2]);
    int32_t maximum = IntegerOrZero(tokens[3]);
    SystemLog(QtDebugMsg, "SCRIPT:%1 LINE:%2 POOL:%3 MIN:%4 MAX:%5", m_script.name, lineNumber,
              name, minimum, maximum);
    // The duplicate check comes before the size check, so a repeated pool is dropped silently even
    // when its range would be refused.
    if (m_script.pools.count(name))
        return;  // the first declaration stays
    int64_t size = NumberPool::RangeSize(minimum, maximum);
    NumberPool pool;
    // RangeSize is 0 when maximum is below minimum, so such pools cost nothing. Example: four
    // pools of 1..1000000 use the whole 4000000, and a fifth pool of 1..1 is refused because
    // 4000000 + 1 > 4000000.
    if (m_poolNumbers + size > kMaxPoolNumbers || !pool.Create(minimum, maximum)) {
        m_report(QStringLiteral("Pool range too large (%1)").arg(name), lineNumber, text);
        return;
    }
    m_poolNumbers += size;
    m_script.pools.emplace(name, std::move(pool));
}

LoadStatus ParseFile(const QString& path, LoadedScript& script, const ErrorSink& report) {
    QFileInfo info(path);
    // Only regular files: a FIFO or device would block or never end.
    if (!info.isFile())
        return LoadStatus::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadStatus::Unreadable;
    // One byte past the limit is enough for ParseBytes to tell an oversized file from one exactly
    // at the limit, without reading all of it.
    QByteArray data = file.read(kMaxScriptBytes + 1);
    file.close();
    return ParseBytes(data, script, report);
}

LoadStatus ParseBytes(const QByteArray& data, LoadedScript& script, const ErrorSink& report) {
    if (data.size() > kMaxScriptBytes)
        return LoadStatus::TooLarge;

    qsizetype begin = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    ScriptParser parser(script, report);
    int lineNumber = 0;
    while (begin < data.size()) {
        qsizetype end = data.indexOf('\n', begin);
        if (end < 0)
            end = data.size();
        qsizetype length = end - begin;
        // Only a CR directly before the LF is dropped; a lone CR stays inside the line.
        if (length > 0 && data.at(end - 1) == '\r')
            --length;
        QString line = QString::fromUtf8(data.constData() + begin, length);
        if (!parser.AddLine(line, ++lineNumber))
            return LoadStatus::TooLarge;
        // After a last line without LF, end is data.size() and the loop stops; a trailing LF adds
        // no empty line.
        begin = end + 1;
    }
    return LoadStatus::Ok;
}

LoadStatus ParseLines(const QStringList& lines, LoadedScript& script, const ErrorSink& report) {
    // This limit counts UTF-16 characters, not bytes, so the same text can pass here but fail as a
    // file.
    qint64 characters = 0;
    for (const QString& line : lines) characters += line.size();
    if (characters > kMaxScriptBytes)
        return LoadStatus::TooLarge;
    ScriptParser parser(script, report);
    int lineNumber = 0;
    for (const QString& line : lines) {
        if (!parser.AddLine(line, ++lineNumber))
            return LoadStatus::TooLarge;
    }
    return LoadStatus::Ok;
}

QStringList SplitScriptText(const QString& text) {
    QString unified = text;
    // CR LF is replaced first so that it becomes one line break and not two.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

void ReportScriptError(const QString& scriptName, bool popup, const QString& message, int line,
                       const QString& text) {
    SystemLog(QtWarningMsg, "SCRIPT ERROR=%1 SCRIPT=%2 LINE=%3 TEXT=%4", message, scriptName, line,
              text);
    if (!popup)
        return;
    QObject* window = mainhub::MainWindow();
    if (!window)
        return;
    // Queued without waiting: the script thread goes on while the window shows.
    QueuedCallScope queued;
    // The slot is looked up by name at run time, so a window without a matching
    // handle_PopupMessage slot shows nothing, with no compile-time error.
    QMetaObject::invokeMethod(
        window, "handle_PopupMessage", Qt::QueuedConnection, Q_ARG(QtMsgType, QtCriticalMsg),
        Q_ARG(QString, QStringLiteral("Script Error Detected")),
        Q_ARG(QString, FormatText(QStringLiteral("Script Error on Line %1\n\n%2"), line, message)));
}

}  // namespace scriptload
