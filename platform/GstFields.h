#pragma once
// Header fields of the objects GStreamer hands our callbacks (a message's
// type and source, an event's or a query's type), read where ThreadSanitizer
// does not record the read.
//
// Why: such an object is built inside GStreamer (not built with
// ThreadSanitizer) and reaches the callback's thread through GStreamer's own
// queue and pad locks, which ThreadSanitizer cannot see. The only write it
// knows of at those addresses is GLib's slice allocator taking the block on
// some other streaming thread, so every read of a header field by our code
// would look like a race with that allocation. The fields are written once,
// before the object is handed on, and never again. Everything else of these
// objects is read through GStreamer's own functions (parse and copy calls),
// whose reads happen inside the library.

#include <gst/gst.h>

namespace media::fields {

// noipa, not only noinline: GCC would otherwise clone a reader into one that
// takes the field itself, read (and watched) in the caller.
#define QV_UNWATCHED __attribute__((noipa, no_sanitize("thread")))

QV_UNWATCHED inline GstMessageType MessageType(GstMessage* message) {
    return GST_MESSAGE_TYPE(message);
}
QV_UNWATCHED inline GstObject* MessageSource(GstMessage* message) {
    return GST_MESSAGE_SRC(message);
}
QV_UNWATCHED inline GstEventType EventType(GstEvent* event) {
    return GST_EVENT_TYPE(event);
}
QV_UNWATCHED inline GstQueryType QueryType(GstQuery* query) {
    return GST_QUERY_TYPE(query);
}

#undef QV_UNWATCHED

}  // namespace media::fields
