// Timecodes: 100-ns units, written "HH:MM:SS.FF" with 30 frames a second,
// read from one to four numbers separated by ":" or ".".

#include <cmath>

#include "command/NumberScan.h"
#include "command/TaskEngine.h"

namespace {
constexpr int64_t kUnitsPerSecond = 10000000;
constexpr double kFramesPerSecond = 30.0;

// sscanf(text, "%d:%d:%d:%d") on text whose points became colons: the
// number of integers read, 0 when the first one is missing.
int ScanParts(const QByteArray& text, int parts[4]) {
    const char* s = text.constData();
    const size_t n = static_cast<size_t>(text.size());
    size_t pos = 0;
    int count = 0;
    while (count < 4) {
        if (count > 0) {
            if (pos >= n || s[pos] != ':')
                break;
            ++pos;
        }
        if (!numscan::ScanInt(s, n, pos, parts[count]))
            break;
        ++count;
    }
    return count;
}
}  // namespace

Timecode TaskEngine::ParseTimecode(const QByteArray& text) {
    QByteArray copy(text.constData());  // up to the first zero byte
    copy.replace('.', ':');
    int p[4] = {0, 0, 0, 0};
    double seconds = 0;
    switch (ScanParts(copy, p)) {
        case 1:
            seconds = p[0] / kFramesPerSecond;
            break;
        case 2:
            seconds = p[0] + p[1] / kFramesPerSecond;
            break;
        case 3:
            seconds = p[0] * 60.0 + p[1] + p[2] / kFramesPerSecond;
            break;
        case 4:
            seconds = p[0] * 3600.0 + p[1] * 60.0 + p[2] + p[3] / kFramesPerSecond;
            break;
        default:
            return -1;
    }
    const double units = seconds * static_cast<double>(kUnitsPerSecond);
    // Hours near INT_MAX exceed the 64-bit range: no time rather than garbage.
    if (!std::isfinite(units) || std::fabs(units) >= 9.2e18)
        return -1;
    return static_cast<Timecode>(units);  // truncates toward zero
}

QString TaskEngine::FormatTimecode(Timecode t) {
    // Negative means no time: shown as zero. Beyond 99 hours the two-digit
    // form saturates instead of growing or writing non-digits.
    if (t < 0)
        t = 0;
    const int64_t seconds = t / kUnitsPerSecond;
    const int64_t frames = ((t - seconds * kUnitsPerSecond) * 30) / kUnitsPerSecond;
    int64_t hours = seconds / 3600;
    int64_t minutes = (seconds - hours * 3600) / 60;
    int64_t secs = seconds - hours * 3600 - minutes * 60;
    int64_t ff = frames;
    if (hours > 99) {
        hours = 99;
        minutes = 59;
        secs = 59;
        ff = 29;
    }
    char buf[12];
    const int64_t fields[4] = {hours, minutes, secs, ff};
    const char after[4] = {':', ':', '.', '\0'};
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        buf[k++] = static_cast<char>('0' + fields[i] / 10);
        buf[k++] = static_cast<char>('0' + fields[i] % 10);
        if (i < 3)
            buf[k++] = after[i];
    }
    buf[k] = '\0';
    return QString::fromLatin1(buf, k);
}
