#pragma once
// Small helpers shared by the command handlers.

#include <QByteArray>
#include <QColor>

#include "command/CommandTable.h"
#include "command/TaskEngine.h"

namespace commands {
inline int TokenCount(const TaskEngine& engine) {
    return static_cast<int>(engine.Tokens().size());
}
// "#rrggbb" and "#aarrggbb", lower-case hexadecimal.
inline QByteArray RgbName(const QColor& colour) {
    return colour.name(QColor::HexRgb).toLatin1();
}
inline QByteArray ArgbName(const QColor& colour) {
    return colour.name(QColor::HexArgb).toLatin1();
}
}  // namespace commands
