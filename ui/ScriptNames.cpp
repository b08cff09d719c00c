/*
 * Text helpers for scripts: a file-name cleaner, a line splitter with a test-run variant, and an
 * all-or-nothing file writer. ScriptTestLines reuses SplitScriptLines without compaction and drops
 * the empty line that the splitter appends.
 */
#include "ui/ScriptNames.h"

#include <QRegularExpression>
#include <QSaveFile>

QString SanitizeScriptName(const QString& name) {
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]"));
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1F\\x7F]"));
    static const QRegularExpression dotsAndSpaces(QStringLiteral("^[. ]+|[. ]+$"));
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\.|$)"),
        QRegularExpression::CaseInsensitiveOption);

    // The order of steps matters. Forbidden characters are replaced before trimming, so " a/b. "
    // becomes "a-b" only after the trailing dot is stripped. "con.txt" becomes "00PS_con.txt", and
    // a name made only of dots or spaces comes back empty.
    QString result = name;
    result.replace(forbidden, QStringLiteral("-"));
    result.remove(control);
    result = result.normalized(QString::NormalizationForm_D).trimmed();
    result.remove(dotsAndSpaces);
    if (reserved.match(result).hasMatch())
        result.prepend(QStringLiteral("00PS_"));
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QString();
    return result;
}

ScriptLines SplitScriptLines(const QString& text, bool compact) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ScriptLines out;
    // previousEmpty starts true so that compaction drops leading empty lines, and lastEmpty
    // follows the final split part even when compaction skipped it. Example: "a\r\nb" gives "a"
    // and "b" with count 2, plus an appended empty line, so joining the lines ends in a break.
    bool previousEmpty = true;  // before the first kept line
    bool lastEmpty = true;
    for (const QString& part : unified.split(QLatin1Char('\n'))) {
        const QString line = part.trimmed();
        lastEmpty = line.isEmpty();
        if (compact && lastEmpty && previousEmpty)
            continue;
        out.lines << line;
        previousEmpty = lastEmpty;
    }
    out.count = static_cast<int>(out.lines.size());
    if (!lastEmpty)
        out.lines << QString();
    return out;
}

QStringList ScriptTestLines(const QString& text) {
    ScriptLines split = SplitScriptLines(text, false);
    if (split.lines.size() > split.count)
        split.lines.removeLast();  // the final break adds no line to run
    return split.lines;
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // A short write and a failed commit both report the file's error, and cancelWriting discards
    // the temporary copy so the target stays untouched.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
