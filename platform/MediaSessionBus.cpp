// The streaming-thread side of a media session: bus messages translated into
// raw events, and video frames handed to the frame sink.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSet>
#include <mutex>

#include "platform/AudioDevices.h"
#include "platform/MediaSession.h"

namespace media {
namespace {
uint32_t DomainIndex(GQuark domain) {
    if (domain == GST_CORE_ERROR)
        return 1;
    if (domain == GST_LIBRARY_ERROR)
        return 2;
    if (domain == GST_RESOURCE_ERROR)
        return 3;
    if (domain == GST_STREAM_ERROR)
        return 4;
    return 0xF;
}

bool IsSocket(const QByteArray& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}
}  // namespace

bool AudioSinkExists(const QString& sinkName) {
    static std::mutex lock;
    static QSet<QString> known;  // guarded by lock
    {
        std::lock_guard<std::mutex> g(lock);
        if (known.contains(sinkName))
            return true;
    }
    QSet<QString> now;
    for (const AudioDevice& d : EnumerateAudioSinks()) now.insert(d.id);
    std::lock_guard<std::mutex> g(lock);
    known = now;
    return known.contains(sinkName);
}

bool AudioServerAvailable() {
    if (!qgetenv("PULSE_SERVER").isEmpty())
        return true;
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = "/run/user/" + QByteArray::number(::getuid());
    return IsSocket(runtime + "/pulse/native");
}

// Thunks with the exact signatures GStreamer calls.
struct SessionCallbacks {
    static GstBusSyncReply BusSync(GstBus*, GstMessage* message, gpointer self) {
        static_cast<MediaSession*>(self)->HandleBusMessage(message);
        return GST_BUS_DROP;
    }
    static GstFlowReturn NewSample(GstAppSink* sink, gpointer self) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        static_cast<MediaSession*>(self)->DeliverSample(sample, false);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    static GstFlowReturn NewPreroll(GstAppSink* sink, gpointer self) {
        GstSample* sample = gst_app_sink_pull_preroll(sink);
        if (!sample)
            return GST_FLOW_EOS;
        auto* session = static_cast<MediaSession*>(self);
        if (session->m_showPreroll.load() && !session->m_hideOpenPreroll.load())
            session->DeliverSample(sample, true);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

void MediaSession::InstallBusHandler(GstElement* pipeline) {
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_set_sync_handler(bus, &SessionCallbacks::BusSync, this, nullptr);
    gst_object_unref(bus);
}

void MediaSession::RemoveBusHandler(GstElement* pipeline) {
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

// Late video frames are dropped by the sink and, when it falls behind,
// skipped by the decoder; each posts its own running total.
void MediaSession::CountDropped(GstMessage* message) {
    GstFormat format = GST_FORMAT_UNDEFINED;
    guint64 processed = 0, dropped = 0;
    gst_message_parse_qos_stats(message, &format, &processed, &dropped);
    if (format != GST_FORMAT_BUFFERS || dropped == static_cast<guint64>(-1))
        return;
    GstElement* audio = m_audioSink;
    if (audio && (GST_MESSAGE_SRC(message) == GST_OBJECT(audio) ||
                  gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(audio))))
        return;
    std::atomic<uint64_t>& total =
        GST_MESSAGE_SRC(message) == GST_OBJECT(m_videoSink) ? m_sinkDropped : m_decoderDropped;
    uint64_t seen = total.load();
    while (dropped > seen && !total.compare_exchange_weak(seen, dropped)) {
    }
}

void MediaSession::HandleBusMessage(GstMessage* message) {
    RawEvent raw{RawEvent::Direct, 0, {}};
    raw.event.clockNs = ClockNow();
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            raw.kind = RawEvent::AsyncDone;
            raw.serial = m_asyncSerial.fetch_add(1) + 1;
            break;
        case GST_MESSAGE_EOS:
            raw.kind = RawEvent::Eos;
            raw.event.type = EventType::PresentationEnded;
            break;
        case GST_MESSAGE_SEGMENT_DONE:
            raw.kind = RawEvent::SegmentDone;
            raw.event.type = EventType::SessionEnded;
            break;
        case GST_MESSAGE_QOS:
            CountDropped(message);
            return;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            raw.kind = RawEvent::Error;
            raw.event.type = EventType::Failed;
            raw.event.code =
                error ? ErrorCode(DomainIndex(error->domain), error->code) : kErrStateChange;
            raw.event.text = error ? QString::fromUtf8(error->message) : QString();
            if (debug && *debug)
                raw.event.text += QStringLiteral(" [%1]").arg(QString::fromUtf8(debug));
            GstElement* audio = m_audioSink;
            raw.event.audioSink =
                audio && (GST_MESSAGE_SRC(message) == GST_OBJECT(audio) ||
                          gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(audio)));
            if (error)
                g_error_free(error);
            g_free(debug);
            break;
        }
        default:
            return;
    }
    {
        std::lock_guard<std::mutex> g(m_eventLock);
        m_raw.push_back(raw);
    }
    if (m_notifier)
        m_notifier();
}

namespace {
GstCaps* FrameCaps(int width, int height) {
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    if (width > 0 && height > 0)
        gst_caps_set_simple(caps, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                            "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    return caps;
}

void FreeFrame(void* data) {
    auto* frame = static_cast<GstVideoFrame*>(data);
    gst_video_frame_unmap(frame);  // also drops the frame's buffer reference
    delete frame;
}
}  // namespace

GstElement* MediaSession::MakeVideoSink() {
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink)
        return nullptr;
    GstCaps* caps = FrameCaps(m_width.load(), m_height.load());
    g_object_set(sink, "caps", caps, "max-buffers", 2u, "drop", FALSE, "qos", TRUE, "sync", TRUE,
                 "enable-last-sample", FALSE, "emit-signals", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &SessionCallbacks::NewPreroll;
    callbacks.new_sample = &SessionCallbacks::NewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    return sink;
}

void MediaSession::SetVideoSize(QSize size) {
    if (size.width() <= 0 || size.height() <= 0)
        return;
    if (m_width.exchange(size.width()) == size.width() &&
        m_height.exchange(size.height()) == size.height())
        return;
    GstElement* sink = m_videoSink;
    if (!sink)
        return;
    GstCaps* caps = FrameCaps(size.width(), size.height());
    gst_app_sink_set_caps(GST_APP_SINK(sink), caps);
    gst_caps_unref(caps);
    // Ask upstream to negotiate the new size.
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
        gst_pad_push_event(pad, gst_event_new_reconfigure());
        gst_object_unref(pad);
    }
}

void MediaSession::DeliverSample(GstSample* sample, bool preroll) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps))
        return;
    auto* frame = new GstVideoFrame;
    if (!gst_video_frame_map(frame, &info, buffer, GST_MAP_READ)) {
        delete frame;
        return;
    }
    const int width = GST_VIDEO_FRAME_WIDTH(frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(frame);
    // The image refers to the mapped buffer; the buffer lives as long as any
    // copy of the image does.
    QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), width, height,
                 GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), QImage::Format_RGB32, &FreeFrame, frame);
    m_frameSize.store((static_cast<uint64_t>(width) << 32) | static_cast<uint32_t>(height));
    if (m_frames)
        m_frames(image);
    if (!preroll && m_hookArmed.exchange(false)) {
        FirstFrameHook hook;
        {
            std::lock_guard<std::mutex> g(m_hookLock);
            hook.swap(m_firstFrame);
        }
        if (hook)
            hook(ClockNow());
    }
}

}  // namespace media
