#include "platform/AudioOutput.h"

#include <gst/gst.h>

#include "platform/Log.h"
#include "platform/MediaSession.h"

namespace media {
namespace {
QString DeviceLabel(const QString& device) {
    return device.isEmpty() ? QStringLiteral("(default)") : device;
}

// A failure of the output itself: the sound cannot go where it was meant to.
bool OutputFailed(GstFlowReturn r) {
    return r == GST_FLOW_ERROR || r == GST_FLOW_NOT_NEGOTIATED || r == GST_FLOW_NOT_LINKED;
}

QString TakeError(GstBus* bus) {
    QString reason;
    while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* error = nullptr;
        gst_message_parse_error(m, &error, nullptr);
        if (error && reason.isEmpty())
            reason = QString::fromUtf8(error->message);
        if (error)
            g_error_free(error);
        gst_message_unref(m);
    }
    return reason.isEmpty() ? QStringLiteral("it cannot be opened") : reason;
}
}  // namespace

// The bin's sink pad forwards to whichever sink is installed. Data and
// events that the server sink fails are handed to the stand-in instead, so
// the failure never travels upstream (a demuxer that sees an error on one
// stream stops all of them).
struct AudioOutput::Pads {
    static AudioOutput* Self(GstPad* pad) {
        auto* self = static_cast<AudioOutput*>(gst_pad_get_element_private(pad));
        self->m_built.load(std::memory_order_acquire);
        return self;
    }

    // Data that went to the server sink and came back refused goes to the
    // stand-in: the sink failed (an error return), or it was waiting for a
    // stream that is gone and the swap flushed it out (a flushing return).
    static GstFlowReturn Chain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
        AudioOutput* self = Self(pad);
        if (self->m_failed.load())
            self->SwapToStandIn();
        const bool toServer = !self->m_discarding.load();
        gst_buffer_ref(buffer);
        GstFlowReturn r = gst_proxy_pad_chain_default(pad, parent, buffer);
        if (toServer && OutputFailed(r))
            self->MarkFailed(QStringLiteral("it stopped taking sound (%1)")
                                 .arg(QString::fromUtf8(gst_flow_get_name(r))));
        if (toServer && r != GST_FLOW_OK && self->m_failed.load()) {
            self->SwapToStandIn();
            return gst_proxy_pad_chain_default(pad, parent, buffer);
        }
        gst_buffer_unref(buffer);
        return r;
    }

    static GstFlowReturn ChainList(GstPad* pad, GstObject* parent, GstBufferList* list) {
        GstFlowReturn r = GST_FLOW_OK;
        const guint n = gst_buffer_list_length(list);
        for (guint i = 0; i < n && r == GST_FLOW_OK; ++i)
            r = Chain(pad, parent, gst_buffer_ref(gst_buffer_list_get(list, i)));
        gst_buffer_list_unref(list);
        return r;
    }

    static gboolean Event(GstPad* pad, GstObject* parent, GstEvent* event) {
        AudioOutput* self = Self(pad);
        if (self->m_failed.load())
            self->SwapToStandIn();
        const bool toServer = !self->m_discarding.load();
        gst_event_ref(event);
        gboolean ok = gst_pad_event_default(pad, parent, event);
        // A sink that cannot take the stream's format (its device is gone,
        // the server refused the stream) says so on the bus before it
        // answers, which marks the output failed.
        if (!ok && toServer && self->m_failed.load()) {
            self->SwapToStandIn();
            return gst_pad_event_default(pad, parent, event);
        }
        gst_event_unref(event);
        return ok;
    }
};

AudioOutput::AudioOutput(const QString& device, const QString& owner)
    : m_owner(owner), m_device(device) {
    m_bin = gst_bin_new(nullptr);
    gst_object_ref_sink(m_bin);
    QString reason;
    GstElement* sink = OpenServerSink(&reason);
    if (sink) {
        m_server.store(sink);
        m_watched = GST_ELEMENT(gst_object_ref(sink));
    } else {
        WarnDiscarding(m_device, reason);
        m_swapped = true;  // nothing to swap: the stand-in plays from the start
        m_discarding.store(true);
        sink = MakeStandIn(true);
    }
    if (!sink) {
        gst_object_unref(m_bin);
        m_bin = nullptr;
        return;
    }
    Install(sink);
    m_built.store(true, std::memory_order_release);
}

AudioOutput::~AudioOutput() {
    Shutdown();
    if (m_bin)
        gst_object_unref(m_bin);
    if (m_watched)
        gst_object_unref(m_watched);
}

GstElement* AudioOutput::OpenServerSink(QString* reason) {
    GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
    if (!sink) {
        *reason = QStringLiteral("the pulsesink element is not installed");
        return nullptr;
    }
    g_object_set(sink, "client-name", m_owner.toUtf8().constData(), nullptr);
    if (!m_device.isEmpty())
        g_object_set(sink, "device", m_device.toUtf8().constData(), nullptr);
    // READY connects to the sound server: a server that cannot be reached
    // (none running, a stale socket, a server that refuses) shows here,
    // before the file is opened, and its reason is on this private bus.
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(sink, bus);
    const bool ready = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    if (!ready)
        *reason = TakeError(bus);
    gst_element_set_bus(sink, nullptr);
    gst_object_unref(bus);
    if (!ready) {
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(gst_object_ref_sink(sink));
        return nullptr;
    }
    if (!m_device.isEmpty() && !AudioSinkExists(m_device)) {
        SystemLog(QtWarningMsg, "Audio output %1 does not exist: playing on the default output<%2>",
                  m_device, m_owner);
        m_device.clear();
        g_object_set(sink, "device", nullptr, nullptr);
    }
    return sink;
}

// Consumes the sound at the pace of the clock and throws it away. Swapped in
// while the pipeline runs, it must not ask for a preroll of its own (a
// running pipeline would take that for a lost state); installed from the
// start it prerolls like the sink it stands in for.
GstElement* AudioOutput::MakeStandIn(bool async) {
    GstElement* sink = gst_element_factory_make("fakesink", "discard");
    if (sink)
        g_object_set(sink, "sync", TRUE, "async", async ? TRUE : FALSE, "qos", FALSE,
                     "enable-last-sample", FALSE, "silent", TRUE, nullptr);
    return sink;
}

void AudioOutput::Install(GstElement* sink) {
    gst_bin_add(GST_BIN(m_bin), sink);
    GstPad* target = gst_element_get_static_pad(sink, "sink");
    m_ghost = gst_ghost_pad_new("sink", target);
    gst_object_unref(target);
    gst_pad_set_element_private(m_ghost, this);
    gst_pad_set_chain_function(m_ghost, &Pads::Chain);
    gst_pad_set_chain_list_function(m_ghost, &Pads::ChainList);
    gst_pad_set_event_function(m_ghost, &Pads::Event);
    gst_element_add_pad(m_bin, m_ghost);
}

bool AudioOutput::Owns(GstObject* source) const {
    GstElement* server = m_watched;
    return server && source &&
           (source == GST_OBJECT(server) || gst_object_has_as_ancestor(source, GST_OBJECT(server)));
}

void AudioOutput::MarkFailed(const QString& reason) {
    {
        std::lock_guard<std::mutex> g(m_swapLock);
        if (m_reason.isEmpty())
            m_reason = reason;
    }
    m_failed.store(true);
}

void AudioOutput::Recover() {
    if (m_failed.load())
        SwapToStandIn();
}

void AudioOutput::SwapToStandIn() {
    GstElement* server = nullptr;
    QString reason;
    {
        std::lock_guard<std::mutex> g(m_swapLock);
        if (m_swapped)
            return;
        m_swapped = true;
        InstallStandIn();
        server = m_server.exchange(nullptr);
        reason = m_reason;
    }
    // The failed sink leaves the pipeline: its state is no longer the
    // pipeline's to change (a dead stream fails pause and resume), and a
    // preroll or an end it can no longer report is not waited for. It is
    // closed at once: a streaming thread may be waiting inside it for a
    // stream that will never take data again, and closing flushes it out
    // (the data it held comes back to the bin's pad and goes on to the
    // stand-in). Never called from inside the sink itself. Done outside
    // m_swapLock: closing takes the sound server's lock, under which the
    // server's thread reports failures (MarkFailed takes m_swapLock).
    if (server) {
        gst_element_set_locked_state(server, TRUE);
        gst_object_ref(server);
        gst_bin_remove(GST_BIN(m_bin), server);
        gst_element_set_state(server, GST_STATE_NULL);
        std::lock_guard<std::mutex> g(m_swapLock);
        m_removed = server;
    }
    m_discarding.store(true);
    WarnDiscarding(m_device, reason.isEmpty() ? QStringLiteral("it failed") : reason);
}

// The stand-in takes the ghost pad's target (under m_swapLock).
void AudioOutput::InstallStandIn() {
    GstElement* standIn = MakeStandIn(false);
    if (standIn) {
        // The stand-in runs on the pipeline's clock from the pipeline's base
        // time, as the sink it replaces did.
        gst_bin_add(GST_BIN(m_bin), standIn);
        if (GstClock* clock = gst_element_get_clock(m_bin)) {
            gst_element_set_clock(standIn, clock);
            gst_object_unref(clock);
        }
        gst_element_set_base_time(standIn, gst_element_get_base_time(m_bin));
        gst_element_set_start_time(standIn, GST_CLOCK_TIME_NONE);
        gst_element_sync_state_with_parent(standIn);
        GstPad* target = gst_element_get_static_pad(standIn, "sink");
        gst_ghost_pad_set_target(GST_GHOST_PAD(m_ghost), target);
        gst_object_unref(target);
    }
}

void AudioOutput::Shutdown() {
    GstElement* removed;
    {
        std::lock_guard<std::mutex> g(m_swapLock);
        removed = std::exchange(m_removed, nullptr);
    }
    if (removed)
        gst_object_unref(removed);  // closed when it was swapped out
}

void AudioOutput::WarnDiscarding(const QString& device, const QString& reason) {
    SystemLog(QtWarningMsg, "Audio output %1 failed (%2): playing without sound<%3>",
              DeviceLabel(device), reason, m_owner);
}

}  // namespace media
