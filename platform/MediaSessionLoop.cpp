// Seamless loops: each round starts exactly where the previous one ends.
//
// A non-flushing segment seek makes the demuxer continue with a segment whose
// base (running time) is the position it had reached: the timestamp of the
// last sample it pushed, not that sample's end. Left alone, the first frame
// of the next round would be due at the same instant as the last frame of
// this one, which then shows for a fraction of a millisecond. So the segment
// events leaving every demuxer and parser are watched: after a flush a
// segment is taken as it is, and each following segment of the same flush
// (a loop round) gets the base where the previous round ends, i.e. its base
// plus the length of the looping segment (start to the seek's stop). Every
// stream is placed by the same stop, so sound and picture stay together, and
// everything downstream (decoders, their QoS, the sinks) sees one timeline.
// Rewriting twice on one path (parser after demuxer) changes nothing more.
#include <gst/gst.h>

#include <cstring>
#include <mutex>

#include "platform/GstFields.h"
#include "platform/MediaSession.h"

namespace media {

struct LoopSegments {
    // One per watched pad; freed with the probe.
    struct PadState {
        explicit PadState(MediaSession* s) : session(s) {}
        MediaSession* const session;  // outlives the pipeline's streaming
        std::mutex lock;              // the streaming thread and a seeking thread's flush
        bool fresh = true;            // guarded by lock: next segment follows a flush
        guint64 roundEnd = 0;         // guarded by lock: running time where this round ends
        // guarded by lock: the last segment as it came and where it was
        // placed, so that a repeat of it (a sticky event sent again) is
        // placed the same way instead of as a new round.
        guint32 lastSeqnum = GST_SEQNUM_INVALID;
        guint64 lastBaseIn = 0;
        guint64 lastBasePlaced = 0;
    };

    static void FreeState(gpointer data) { delete static_cast<PadState*>(data); }

    static GstPadProbeReturn OnEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* state = static_cast<PadState*>(data);
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        const GstEventType type = fields::EventType(event);
        if (type == GST_EVENT_FLUSH_STOP) {
            std::lock_guard<std::mutex> g(state->lock);
            state->fresh = true;
            return GST_PAD_PROBE_OK;
        }
        if (type != GST_EVENT_SEGMENT)
            return GST_PAD_PROBE_OK;
        // A copy of the event's segment: its fields are read here, the
        // event's own only by GStreamer.
        const GstSegment* parsed = nullptr;
        gst_event_parse_segment(event, &parsed);
        GstSegment in;
        gst_segment_copy_into(parsed, &in);
        const gint64 stop = state->session->m_loopStopNs.load();
        std::lock_guard<std::mutex> g(state->lock);
        if (stop < 0 || in.format != GST_FORMAT_TIME || in.rate <= 0 ||
            static_cast<guint64>(stop) <= in.start) {
            state->fresh = true;  // not a loop round: nothing to continue from
            return GST_PAD_PROBE_OK;
        }
        GstSegment segment = in;
        const guint32 seqnum = gst_event_get_seqnum(event);
        const bool repeat = seqnum == state->lastSeqnum && in.base == state->lastBaseIn;
        if (repeat)
            segment.base = state->lastBasePlaced;
        else if (!state->fresh)
            segment.base = state->roundEnd;
        if (segment.base != in.base) {
            GstEvent* placed = gst_event_new_segment(&segment);
            gst_event_set_seqnum(placed, seqnum);
            gst_event_unref(event);
            GST_PAD_PROBE_INFO_DATA(info) = placed;
        }
        state->fresh = false;
        state->lastSeqnum = seqnum;
        state->lastBaseIn = in.base;
        state->lastBasePlaced = segment.base;
        state->roundEnd =
            segment.base +
            static_cast<guint64>((stop - static_cast<gint64>(segment.start)) / segment.rate);
        return GST_PAD_PROBE_OK;
    }

    static void Watch(GstPad* pad, MediaSession* session) {
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        gst_pad_add_probe(pad,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                       GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          &OnEvent, new PadState(session), &FreeState);
    }

    static void PadAdded(GstElement*, GstPad* pad, gpointer session) {
        Watch(pad, static_cast<MediaSession*>(session));
    }

    // playbin's "element-setup": every element made inside it, on the thread
    // that builds the chain, before the element starts streaming.
    static void ElementSetup(GstElement*, GstElement* element, gpointer session) {
        GstElementFactory* factory = gst_element_get_factory(element);
        const gchar* klass =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS)
                    : nullptr;
        if (!klass || (!std::strstr(klass, "Demux") && !std::strstr(klass, "Parse")))
            return;
        GstIterator* pads = gst_element_iterate_src_pads(element);
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
            Watch(GST_PAD(g_value_get_object(&item)), static_cast<MediaSession*>(session));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(pads);
        g_signal_connect(element, "pad-added", G_CALLBACK(&PadAdded), session);
    }
};

void MediaSession::WatchLoopSegments(GstElement* playbin) {
    g_signal_connect(playbin, "element-setup", G_CALLBACK(&LoopSegments::ElementSetup), this);
}

}  // namespace media
