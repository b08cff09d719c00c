/*
 * Function-local statics create each document on first use and keep it for the run.
 */
#include "app/Documents.h"

namespace app {
QJsonObject& StatusDocument() {
    static QJsonObject document;
    return document;
}

QJsonObject& ConfigDocument() {
    static QJsonObject document;
    return document;
}
}  // namespace app
