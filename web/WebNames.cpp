/*
 * Accepts a name only when it cannot step outside its folder: no separator of either kind, no dot
 * entries and no control characters.
 */
#include "web/WebNames.h"

namespace web {
bool IsBareName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
}  // namespace web
