// Reading numbers, colours and rectangles out of token text. Integers follow
// sscanf("%d"): leading white space and a sign, then digits up to the first
// other character. Out-of-range values saturate instead of wrapping.

#include <locale.h>
#include <stdlib.h>

#include <QList>
#include <climits>
#include <cmath>

#include "command/NumberScan.h"
#include "command/TaskEngine.h"

namespace numscan {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ScanInt(const char* text, size_t length, size_t& pos, int& out) {
    size_t i = pos;
    while (i < length && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digits = i;
    long long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - '0');
    }
    if (i == digits)
        return false;
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    out = static_cast<int>(value);
    pos = i;
    return true;
}

}  // namespace numscan

bool TaskEngine::ReadInt(const QByteArray& text, int& out) {
    size_t pos = 0;
    return numscan::ScanInt(text.constData(), qstrnlen(text.constData(), text.size()), pos, out);
}

bool TaskEngine::ReadDouble(const QByteArray& text, double& out) {
    // strtod in the "C" locale, whatever the process locale says about commas.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const QByteArray z(text.constData());  // stop at a zero byte, keep a terminator
    char* end = nullptr;
    const double value = strtod_l(z.constData(), &end, cLocale);
    if (end == z.constData())
        return false;
    out = value;
    return true;
}

QColor TaskEngine::ReadColor(const QByteArray& text) {
    return QColor::fromString(text);
}

QRect TaskEngine::ReadRect(const QByteArray& text) {
    // Pixel values are bounded so that x + width and y + height (which QRect
    // computes in int) can never overflow.
    constexpr int kLimit = 1 << 24;
    const QList<QByteArray> parts = text.split(',');
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        if (!ReadInt(parts[i], v[i]))
            v[i] = 0;
        v[i] = qBound(-kLimit, v[i], kLimit);
    }
    return QRect(v[0], v[1], v[2], v[3]);
}
