// The streaming-thread side of a media session: bus messages translated into
// raw events, and video frames handed to the frame sink.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QSet>
#include <mutex>
#include <string>

#include "platform/AudioDevices.h"
#include "platform/FrameConverter.h"
#include "platform/GstFields.h"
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

// Thunks with the exact signatures GStreamer calls.
struct SessionCallbacks {
    // A sync handler that drops a message owns it and must free it: a
    // message refers to the element that posted it, so one left alive keeps
    // that element and, through its parents, the whole pipeline.
    static GstBusSyncReply BusSync(GstBus*, GstMessage* message, gpointer self) {
        static_cast<MediaSession*>(self)->HandleBusMessage(message);
        gst_message_unref(message);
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
    // Nothing reads this bus any more: a flushing bus frees what is queued
    // (messages posted before the handler was installed) and whatever comes.
    gst_bus_set_flushing(bus, TRUE);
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
    if (GstElement* audio = m_audio ? m_audio->Element() : nullptr;
        audio && gst_object_has_as_ancestor(fields::MessageSource(message), GST_OBJECT(audio)))
        return;
    std::atomic<uint64_t>& total = fields::MessageSource(message) == GST_OBJECT(m_videoSink.load())
                                       ? m_sinkDropped
                                       : m_decoderDropped;
    uint64_t seen = total.load();
    while (dropped > seen && !total.compare_exchange_weak(seen, dropped)) {
    }
}

void MediaSession::HandleBusMessage(GstMessage* message) {
    RawEvent raw{RawEvent::Direct, 0, {}};
    raw.event.clockNs = ClockNow();
    switch (fields::MessageType(message)) {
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
            // The sound output's own failure: the output replaces itself and
            // the file plays on without sound.
            if (m_audio && m_audio->Owns(fields::MessageSource(message))) {
                m_audio->MarkFailed(error ? QString::fromUtf8(error->message) : QString());
                raw.kind = RawEvent::AudioFailed;
            }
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
// Frames come as the decoder makes them, in any size: the converter turns
// them into RGB32 at the screen's size itself.
GstCaps* FrameCaps() {
    return gst_caps_from_string(
        (std::string("video/x-raw, format=(string)") + FrameConverter::kCapsFormats).c_str());
}

// Frames are read through gst_video_frame_map(), which honours each
// buffer's own plane layout: saying so lets the decoder hand over its own
// padded pictures instead of copying every frame into a packed buffer.
GstPadProbeReturn AcceptVideoMeta(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (!query || fields::QueryType(query) != GST_QUERY_ALLOCATION)
        return GST_PAD_PROBE_OK;
    // A pool of video buffers the decoder may align as it needs; answering
    // here makes the query succeed (appsink itself would refuse it and the
    // hints would be lost).
    GstCaps* caps = nullptr;
    gboolean needPool = FALSE;
    gst_query_parse_allocation(query, &caps, &needPool);
    GstVideoInfo videoInfo;
    if (caps && gst_video_info_from_caps(&videoInfo, caps)) {
        GstBufferPool* pool = gst_video_buffer_pool_new();
        GstStructure* config = gst_buffer_pool_get_config(pool);
        gst_buffer_pool_config_set_params(config, caps, static_cast<guint>(videoInfo.size), 0, 0);
        gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
        if (gst_buffer_pool_set_config(pool, config))
            gst_query_add_allocation_pool(query, pool, static_cast<guint>(videoInfo.size), 0, 0);
        gst_object_unref(pool);
    }
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    return GST_PAD_PROBE_HANDLED;
}

}  // namespace

GstElement* MediaSession::MakeVideoSink() {
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink)
        return nullptr;
    GstCaps* caps = FrameCaps();
    g_object_set(sink, "caps", caps, "max-buffers", 2u, "drop", FALSE, "qos", TRUE, "sync", TRUE,
                 "enable-last-sample", FALSE, "emit-signals", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &SessionCallbacks::NewPreroll;
    callbacks.new_sample = &SessionCallbacks::NewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, &AcceptVideoMeta, nullptr,
                          nullptr);
        gst_object_unref(pad);
    }
    return sink;
}

void MediaSession::SetVideoSize(QSize size) {
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_targetSize.store(PackSize(size));  // the next frame comes in that size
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
    // The frame goes to the screen as it is; it is converted where it is painted.
    const std::shared_ptr<const VideoPicture> picture = VideoPicture::Adopt(frame);
    const uint64_t target = m_targetSize.load();
    m_frameSize.store(target != 0 ? target : PackSize(picture->Size()));
    if (m_frames)
        m_frames(picture);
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
