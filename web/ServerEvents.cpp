/*
 * Holds the one installed notice sink and forwards each posted action to it.
 */
#include "web/ServerEvents.h"

namespace {
ServerEventSink g_sink;  // main thread only
}  // namespace

void PostServerEvent(const QString& action) {
    if (g_sink)
        g_sink(action);
}

void SetServerEventSink(ServerEventSink sink) {
    g_sink = std::move(sink);
}
