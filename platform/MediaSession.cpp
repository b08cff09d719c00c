/*
 * Runs one GStreamer pipeline per session: playbin for files, or v4l2src into a video sink for
 * /dev/video devices. Start, Hold and Pause seek and change state. When they need a preroll they
 * record a Pending step, and OnAsyncDone completes it once a matching async-done arrives. Raw
 * events are stamped and queued under m_eventLock. The notifier prompts a call to TakeEvents,
 * which drops stale prerolls by serial and turns the rest into SessionEvents. Every pipeline runs
 * on one shared system clock, and PublishTimeline hands a locked snapshot of the timeline to
 * position readers.
 */
#include "platform/MediaSession.h"

#include <gst/gst.h>

#include <QFileInfo>
#include <algorithm>
#include <chrono>

#include "platform/Log.h"

namespace media {
namespace {
// Each session takes the next value, so generations start at 1 and do not repeat within the
// process.
std::atomic<uint64_t> g_generation{0};

// The one clock of every session, kept for the whole process.
GstClock* SharedClock() {
    static GstClock* clock = gst_system_clock_obtain();
    return clock;
}

// One Time unit is 100 ns, so one second is 10,000,000 units.
constexpr int64_t kNsPerUnit = 100;
// Longest wait for a playing pipeline to settle in PAUSED before a seek.
constexpr GstClockTime kPauseSettleNs = 200 * GST_MSECOND;

// playbin's flags: video, audio, software volume (no subtitles, no
// colour balance, no deinterlacer).
constexpr guint kPlaybinFlags = 0x1 | 0x2 | 0x10;
}  // namespace

// Puts the low 8 bits of the domain index in bits 16-23 and the low 16 bits of the code in bits
// 0-15, ORed with kErrorBase. For example, domain 3 with code 5 gives kErrorBase | 0x00030005.
uint32_t ErrorCode(uint32_t gstDomainIndex, int code) {
    return kErrorBase | ((gstDomainIndex & 0xFF) << 16) | (static_cast<uint32_t>(code) & 0xFFFF);
}

uint64_t MediaSession::ClockNow() {
    return gst_clock_get_time(SharedClock());
}

MediaSession::MediaSession(const QString& name, Notifier notifier, FrameSink frames)
    : m_name(name),
      m_generation(g_generation.fetch_add(1) + 1),
      m_notifier(std::move(notifier)),
      m_frames(std::move(frames)) {}

MediaSession::~MediaSession() {
    Close();
    if (GstElement* p = m_pipeline)
        gst_object_unref(p);
}

bool MediaSession::Open(const QString& file, const QString& audioDevice, Time start, Time end,
                        bool loop, QSize videoSize, uint32_t* code, QString* text) {
    // A /dev/video path is captured live, and start, end and loop are ignored for it.
    m_capture = file.startsWith(QStringLiteral("/dev/video"));
    m_start = m_capture ? 0 : std::max<Time>(start, 0);
    m_end = m_capture ? 0 : end;
    if (m_end <= m_start)
        m_end = 0;  // an end not after the start plays to the natural end
    m_loop = loop && !m_capture;
    if (videoSize.width() > 0 && videoSize.height() > 0)
        m_targetSize.store(PackSize(videoSize));
    // A file that starts elsewhere than at its beginning, or loops, is
    // sought before it plays: its opening preroll is not shown.
    m_hideOpenPreroll.store(m_start > 0 || m_end > 0 || m_loop);
    *code = kErrNoElement;
    // *code was just preset to kErrNoElement, so a failed build reports that code together with
    // the text the build wrote.
    bool built = m_capture ? BuildCapture(file, text) : BuildPlaybin(file, audioDevice, text);
    if (!built)
        return false;

    GstElement* pipeline = m_pipeline.load();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), SharedClock());
    // With no start time the pipeline never chooses its own base time on PLAYING. GoPlaying sets
    // the base time itself, so time spent paused does not shift the timeline.
    gst_element_set_start_time(pipeline, GST_CLOCK_TIME_NONE);
    InstallBusHandler(pipeline);

    // This is set before the state change so that the first preroll's async-done completes Open in
    // OnAsyncDone.
    m_pending = Pending::Open;
    GstStateChangeReturn r = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (r == GST_STATE_CHANGE_FAILURE) {
        // The failing element has normally posted its error already.
        std::lock_guard<std::mutex> g(m_eventLock);
        *code = kErrStateChange;
        *text = QStringLiteral("the pipeline refused to start");
        // An error event already queued replaces the generic code and text, and the first one
        // found wins.
        for (const RawEvent& e : m_raw) {
            if (e.kind == RawEvent::Error) {
                *code = e.event.code;
                *text = e.event.text;
                break;
            }
        }
        return false;
    }
    if (r == GST_STATE_CHANGE_NO_PREROLL) {
        // A live source delivers nothing before PLAYING: ready at once.
        m_pending = Pending::None;
        Queue({EventType::TopologyReady});
    }
    return true;
}

bool MediaSession::BuildPlaybin(const QString& file, const QString& audioDevice, QString* text) {
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* video = MakeVideoSink();
    m_audio = std::make_unique<AudioOutput>(audioDevice, m_name);
    GstElement* audio = m_audio->Element();
    // Any element that was made is still floating, so ref_sink followed by unref destroys it.
    if (!playbin || !video || !audio) {
        *text = QStringLiteral("playbin, appsink or fakesink is not installed");
        for (GstElement* e : {playbin, video})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return false;
    }
    GError* error = nullptr;
    // playbin needs a URI, so a relative name is first resolved against the current directory.
    gchar* uri =
        gst_filename_to_uri(QFileInfo(file).absoluteFilePath().toUtf8().constData(), &error);
    if (!uri) {
        *text = error ? QString::fromUtf8(error->message) : QStringLiteral("bad file name");
        if (error)
            g_error_free(error);
        gst_object_unref(gst_object_ref_sink(playbin));
        gst_object_unref(gst_object_ref_sink(video));
        return false;
    }
    m_videoSink = video;
    g_object_set(playbin, "uri", uri, "video-sink", video, "audio-sink", audio, "flags",
                 kPlaybinFlags, nullptr);
    g_free(uri);
    m_pipeline.store(playbin);
    // Only playbin sessions get this watch, since a capture never loops.
    WatchLoopSegments(playbin);
    return true;
}

bool MediaSession::BuildCapture(const QString& device, QString* text) {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("v4l2src", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* sink = MakeVideoSink();
    if (!source || !convert || !scale || !sink) {
        *text = QStringLiteral("v4l2src, videoconvert, videoscale or appsink is not installed");
        for (GstElement* e : {source, convert, scale, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(pipeline);
        return false;
    }
    g_object_set(source, "device", device.toUtf8().constData(), nullptr);
    // Once added, the elements belong to the bin, so unreffing the pipeline releases them all.
    gst_bin_add_many(GST_BIN(pipeline), source, convert, scale, sink, nullptr);
    gst_element_link_many(source, convert, scale, sink, nullptr);
    m_videoSink = sink;
    m_pipeline.store(pipeline);
    return true;
}

bool MediaSession::SeekTo(Time position, bool flush) {
    GstElement* p = m_pipeline;
    if (!p)
        return false;
    // ACCURATE seeks land on the exact position rather than the nearest keyframe.
    int flags = GST_SEEK_FLAG_ACCURATE;
    if (flush)
        flags |= GST_SEEK_FLAG_FLUSH;
    // With SEGMENT, a loop ends in segment-done instead of end of stream, so LoopAgain can queue
    // the next round without flushing.
    if (m_loop)
        flags |= GST_SEEK_FLAG_SEGMENT;
    // Positions are relative to m_start. With m_start at 10,000,000 and position 5,000,000, the
    // seek goes to 15,000,000 units, which is 1.5 s.
    const gint64 startNs = (m_start + std::max<Time>(position, 0)) * kNsPerUnit;
    // A loop's segment ends at the end of the file's last frame (the
    // duration), not at that frame's start. The demuxer does not place the
    // next round there by itself (see MediaSessionLoop.cpp).
    const Time stop = m_end > 0 ? m_end : (m_loop ? m_duration.load() : 0);
    const GstSeekType stopType = stop > 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
    // A stop of -1 with GST_SEEK_TYPE_NONE leaves the segment running to the end of the stream.
    const gint64 stopNs = stop > 0 ? stop * kNsPerUnit : -1;
    m_loopStopNs.store(m_loop ? stopNs : -1);
    if (flush) {
        m_hideOpenPreroll.store(false);
        // Prerolls that completed before this seek are not its preroll.
        m_seekSerial = m_asyncSerial.load();
        // The position counts as reached only when TakeEvents sees an async-done with a newer
        // serial.
        m_atPosition = false;
        m_heldPosition = position;
    }
    return gst_element_seek(p, 1.0, GST_FORMAT_TIME, static_cast<GstSeekFlags>(flags),
                            GST_SEEK_TYPE_SET, startNs, stopType, stopNs);
}

bool MediaSession::EnsurePaused() {
    GstElement* p = m_pipeline;
    if (!p)
        return false;
    if (!m_playing)
        return true;
    const uint64_t base = gst_element_get_base_time(p);
    const uint64_t now = ClockNow();
    // Running time so far on the shared clock. It is zero if the base time is still ahead, as with
    // a scheduled start that has not begun.
    m_runningNs = now > base ? now - base : 0;
    m_playing = false;
    PublishTimeline();
    if (gst_element_set_state(p, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    // Let the sinks settle so that this state change's preroll is not taken
    // for the next seek's.
    gst_element_get_state(p, nullptr, nullptr, kPauseSettleNs);
    return true;
}

bool MediaSession::GoPlaying(uint64_t whenNs) {
    GstElement* p = m_pipeline;
    if (!p)
        return false;
    const uint64_t now = ClockNow();
    if (whenNs == 0)
        whenNs = now + kStartMarginNs;
    // The base makes running time resume where it stopped. Paused at 2 s of running time and
    // started at clock 100 s, the base is 98 s, so the pipeline is at 2 s at that instant.
    const uint64_t base = whenNs > m_runningNs ? whenNs - m_runningNs : 0;
    gst_element_set_base_time(p, base);
    if (gst_element_set_state(p, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    m_playing = true;
    // While playing the position moves on, so a later Start or Hold at the same position must seek
    // again.
    m_atPosition = false;
    PublishTimeline();
    return true;
}

bool MediaSession::Start(Time position, uint64_t whenNs) {
    if (!m_pipeline)
        return false;
    if (m_capture)
        return GoPlaying(whenNs);
    // A negative position means play from wherever the pipeline already is.
    if (position < 0) {
        if (m_pending == Pending::Open || m_pending == Pending::Hold ||
            m_pending == Pending::Play) {
            // A preroll is on its way: play as soon as it is done.
            m_pending = Pending::Play;
            m_pendingWhen = whenNs;
            return true;
        }
        m_pending = Pending::None;
        return GoPlaying(whenNs);
    }
    // If the pipeline is already prerolled at exactly this position with nothing pending, it plays
    // without a new seek.
    if (m_pending == Pending::None && m_atPosition && m_heldPosition == position)
        return GoPlaying(whenNs);
    if (!EnsurePaused() || !SeekTo(position, true))
        return false;
    m_pending = Pending::Play;
    m_pendingWhen = whenNs;
    // A flushing seek starts running time again from zero, so the later GoPlaying computes its
    // base from zero.
    m_runningNs = 0;
    PublishTimeline();
    return true;
}

bool MediaSession::Hold(Time position) {
    if (!m_pipeline)
        return false;
    // A live capture has no position to seek to. In both cases Paused is reported at once.
    if (m_capture || (m_pending == Pending::None && m_atPosition && m_heldPosition == position)) {
        Queue({EventType::Paused});
        return true;
    }
    if (!EnsurePaused() || !SeekTo(position, true))
        return false;
    // Paused follows from OnAsyncDone once this seek's preroll is done.
    m_pending = Pending::Hold;
    m_runningNs = 0;
    PublishTimeline();
    return true;
}

bool MediaSession::Pause() {
    GstElement* p = m_pipeline;
    if (!p)
        return false;
    if (m_pending == Pending::Play) {
        // A seek, a restart or a start elsewhere than at the beginning is
        // still prerolling: it now holds where it lands instead of playing
        // (Paused follows when it is there), and a resume plays from there.
        m_pending = Pending::Hold;
        return true;
    }
    if (!m_playing) {
        Queue({EventType::Paused});
        return true;
    }
    const uint64_t base = gst_element_get_base_time(p);
    const uint64_t now = ClockNow();
    m_runningNs = now > base ? now - base : 0;
    m_playing = false;
    PublishTimeline();
    // The sinks preroll on the frame after the last one shown; shown, it
    // would move the held picture on by a frame after the pause. A start
    // (resume, seek, restart) shows prerolls again.
    m_showPreroll.store(false);
    // Async-dones completed before this pause are stale, and TakeEvents drops them.
    m_seekSerial = m_asyncSerial.load();
    GstStateChangeReturn r = gst_element_set_state(p, GST_STATE_PAUSED);
    if (r == GST_STATE_CHANGE_FAILURE)
        return false;
    // ASYNC means the sinks are still prerolling, so Paused comes with the async-done. Otherwise
    // the pause is already complete.
    if (r == GST_STATE_CHANGE_ASYNC) {
        m_pending = Pending::Pause;
    } else {
        m_pending = Pending::None;
        Queue({EventType::Paused});
    }
    return true;
}

bool MediaSession::Stop() {
    GstElement* p = m_pipeline;
    if (!p)
        return false;
    m_pending = Pending::None;
    m_playing = false;
    PublishTimeline();
    gst_element_set_state(p, GST_STATE_READY);
    Queue({EventType::Stopped});
    return true;
}

void MediaSession::Close() {
    GstElement* p = m_pipeline;
    // m_closed makes Close act only once. The destructor calls it again before dropping the
    // pipeline.
    if (!p || m_closed)
        return;
    m_closed = true;
    m_pending = Pending::None;
    m_playing = false;
    PublishTimeline();
    // NULL joins every streaming thread: no callback runs after this.
    gst_element_set_state(p, GST_STATE_NULL);
    RemoveBusHandler(p);
    if (m_audio)
        m_audio->Shutdown();
    if (const uint64_t dropped = FramesDropped())
        SystemLog(QtWarningMsg, "%1 dropped %2 video frames that came too late", m_name, dropped);
    Queue({EventType::Closed});
}

bool MediaSession::LoopAgain() {
    if (!m_pipeline || !m_loop)
        return false;
    // A non-flushing seek queues the next round behind the current segment. The serial, held
    // position and preroll flags stay as they are.
    return SeekTo(0, false);
}

void MediaSession::SetVolume(double linear) {
    if (m_pipeline && !m_capture)
        g_object_set(m_pipeline.load(), "volume", std::clamp(linear, 0.0, 10.0), nullptr);
}

Time MediaSession::Duration() const {
    return m_duration.load();
}

Time Timeline::PositionAt(uint64_t nowNs) const {
    uint64_t running = runningNs;
    if (playing)
        running = nowNs > baseNs ? nowNs - baseNs : 0;  // before the first frame: still there
    Time position = origin + static_cast<Time>(running / kNsPerUnit);
    // Example: origin 0, length 50,000,000 (5 s) and 6.2 s of running time give 62,000,000. A loop
    // wraps this to 12,000,000; otherwise it is held at 50,000,000.
    if (length > 0 && position >= length)
        position = loop ? position % length : length;
    return std::max<Time>(position, 0);
}

Timeline MediaSession::CurrentTimeline() const {
    // The copy is made under the lock, so a reader never sees a half-written publish.
    std::lock_guard<std::mutex> g(m_timelineLock);
    return m_timeline;
}

// Owner thread: what Position() computes from, after every change of where
// or whether the pipeline plays.
void MediaSession::PublishTimeline() {
    Timeline t;
    GstElement* p = m_pipeline;
    t.playing = m_playing && p;
    t.baseNs = t.playing ? gst_element_get_base_time(p) : 0;
    t.runningNs = m_runningNs;
    // origin is the position of the last flush seek, or 0 after opening, and is relative to
    // m_start like every position.
    t.origin = std::max<Time>(m_heldPosition, 0);
    const Time stop = m_end > 0 ? m_end : m_duration.load();
    // length is measured from m_start: with m_start 10,000,000 and a duration of 50,000,000 it is
    // 40,000,000. A length of 0, as when the duration is still unknown, turns off wrapping and
    // clamping.
    t.length = stop > m_start ? stop - m_start : 0;
    t.loop = m_loop;
    std::lock_guard<std::mutex> g(m_timelineLock);
    m_timeline = t;
}

QSize MediaSession::VideoSize() const {
    // The size is packed with the width in the high 32 bits and the height in the low 32 bits.
    const uint64_t size = m_frameSize.load();
    return QSize(static_cast<int>(size >> 32), static_cast<int>(size & 0xFFFFFFFFu));
}

void MediaSession::ArmFirstFrame(FirstFrameHook hook) {
    {
        std::lock_guard<std::mutex> g(m_hookLock);
        m_firstFrame = std::move(hook);
    }
    // The flag is set after the hook, so readers can test it without the lock. An empty hook
    // disarms.
    m_hookArmed.store(static_cast<bool>(m_firstFrame));
}

void MediaSession::Queue(const SessionEvent& event) {
    {
        std::lock_guard<std::mutex> g(m_eventLock);
        RawEvent raw{RawEvent::Direct, 0, event};
        // The stamp comes from the shared clock, the same time base the pipelines use.
        raw.event.clockNs = ClockNow();
        m_raw.push_back(raw);
    }
    // The notifier is called after the lock is released, so a notifier that takes events straight
    // away does not block on m_eventLock.
    if (m_notifier)
        m_notifier();
}

std::vector<SessionEvent> MediaSession::TakeEvents() {
    std::deque<RawEvent> raw;
    {
        std::lock_guard<std::mutex> g(m_eventLock);
        // Swapping empties the queue under a short lock. Handling runs outside the lock, so new
        // events can be queued meanwhile.
        raw.swap(m_raw);
    }
    std::vector<SessionEvent> out;
    for (const RawEvent& e : raw) {
        switch (e.kind) {
            case RawEvent::AsyncDone:
                // Only async-dones newer than the last flush seek or pause answer the pending
                // step; older ones belong to a superseded preroll.
                if (e.serial > m_seekSerial && !m_closed)
                    OnAsyncDone(out);
                break;
            case RawEvent::Eos:
                // An end of stream that arrives while a seek is prerolling belongs to the old
                // position and is dropped.
                if (!m_closed && m_pending != Pending::Play && m_pending != Pending::Hold)
                    out.push_back(e.event);
                break;
            case RawEvent::SegmentDone:
            case RawEvent::Error:
            case RawEvent::Direct:
                out.push_back(e.event);
                break;
            case RawEvent::AudioFailed:
                if (m_audio && !m_closed)
                    m_audio->Recover();
                break;
        }
    }
    return out;
}

void MediaSession::OnAsyncDone(std::vector<SessionEvent>& out) {
    const Pending pending = m_pending;
    // Cleared first, so a later async-done with nothing pending does nothing.
    m_pending = Pending::None;
    switch (pending) {
        case Pending::Open: {
            gint64 ns = 0;
            if (gst_element_query_duration(m_pipeline.load(), GST_FORMAT_TIME, &ns) && ns > 0)
                m_duration.store(ns / kNsPerUnit);
            if (!m_capture) {
                gint videos = 0;
                g_object_get(m_pipeline.load(), "n-video", &videos, nullptr);
                m_hasVideo.store(videos > 0);
            }
            // Prerolled at the file's beginning; a segment is only in place after a seek.
            m_atPosition = m_start == 0 && m_end == 0 && !m_loop;
            m_heldPosition = 0;
            m_runningNs = 0;
            PublishTimeline();
            out.push_back({EventType::TopologyReady});
            break;
        }
        case Pending::Play:
            m_atPosition = true;
            m_runningNs = 0;
            // Now that the seek has prerolled, playback starts at the time given to Start, with
            // running time counted from zero at the sought position.
            if (!GoPlaying(m_pendingWhen))
                out.push_back({EventType::Failed, kErrStateChange,
                               QStringLiteral("the pipeline refused to play")});
            break;
        case Pending::Hold:
            m_atPosition = true;
            out.push_back({EventType::Paused});
            break;
        case Pending::Pause:
            out.push_back({EventType::Paused});
            break;
        case Pending::None:
            break;
    }
}

}  // namespace media
