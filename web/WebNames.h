#pragma once
// Names of files that arrive from the network. A name is taken only as a
// bare name inside its folder: anything that could reach another folder, or
// that no operator could have typed, is refused before any file is touched.

#include <QString>

namespace web {
// Any thread: false for an empty name, "." and "..", and a name holding
// "/", "\", NUL or any other control character.
bool IsBareName(const QString& name);
}  // namespace web
