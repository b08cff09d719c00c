#pragma once
// One media session: one GStreamer pipeline that plays one file (or one V4L2
// capture device) into a video frame sink and an audio output.
//
// Pipeline: playbin with an appsink for video (decoded frames handed over as
// they are, see VideoPicture) and an AudioOutput for the sound (the screen's
// sink of the sound server, the default sink when that one does not exist,
// or a stand-in that keeps time and discards the sound when the server
// cannot be used). A file name beginning with "/dev/video" opens that
// device: v4l2src ! videoconvert ! videoscale ! appsink.
//
// Clock: every session runs on the process's monotonic system clock with the
// pipeline's start time NONE, so base times are ours to set: two sessions
// given the same "when" present their first frames at the same instant. The
// position is read from that clock too (running time since the last seek,
// plus where that seek went), so a file without pictures has a clock that
// runs like any other, whatever its sound output buffers.
//
// Threads: every operation except Position(), Duration() and the frame
// callbacks runs on the owner's thread (the station). Bus messages are
// translated on GStreamer's streaming threads by a sync handler, which only
// queues a raw event and calls the notifier; it never changes pipeline state.
// The owner then calls TakeEvents() on its own thread, which carries out the
// pending transitions (going to PLAYING after a preroll) and returns the
// session events for the player.

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AudioOutput.h"
#include "platform/VideoPicture.h"

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstSample GstSample;

namespace media {

// 100-ns units, as timecodes are.
using Time = int64_t;

// Error codes of our own for GStreamer failures, written as "0x" + 8 hex
// digits in log lines. A GLib error of the GStreamer domains becomes
//     0xA0DDCCCC   DD = domain (01 core, 02 library, 03 resource, 04 stream)
//                  CCCC = the GStreamer error code within that domain,
// e.g. resource "not found" = 0xA0030003, stream "type not found" =
// 0xA0040004 (docs/playback.md lists the common ones). Errors of other
// domains become 0xA00F0000 + (code & 0xFFFF). Failures that GStreamer does
// not describe with an error use the 0xA000xxxx family below.
constexpr uint32_t kErrorBase = 0xA0000000u;
constexpr uint32_t kErrNoElement = 0xA0000001u;      // a needed element is not installed
constexpr uint32_t kErrStateChange = 0xA0000002u;    // a state change failed without an error
constexpr uint32_t kErrSeek = 0xA0000003u;           // the pipeline refused a seek
constexpr uint32_t kErrOpenTimeout = 0xA0000004u;    // the file did not open within the limit
constexpr uint32_t kErrNotFound = 0xA0030003u;       // the file does not exist or is unreadable
uint32_t ErrorCode(uint32_t gstDomainIndex, int code);

enum class EventType {
    TopologyReady,      // first preroll done: duration and streams known
    Paused,             // a hold or a pause has completed (prerolled)
    Stopped,            // Stop() done
    Closed,             // Close() done
    PresentationEnded,  // end of stream (not looping)
    SessionEnded,       // end of the looping segment
    Failed,             // an error on the bus
};

struct SessionEvent {
    SessionEvent() = default;
    SessionEvent(EventType t, uint32_t c = 0, QString x = QString())
        : type(t), code(c), text(std::move(x)) {}
    EventType type = EventType::Failed;
    uint32_t code = 0;       // Failed: our error code
    QString text;          // Failed: GStreamer's message and debug text
    uint64_t clockNs = 0;  // clock time when the bus message was posted
};

// Where a session's presentation stands on the shared clock: enough to tell
// its position at any instant without asking the session (or keeping it
// alive). A plain value; copies are taken under the session's lock.
struct Timeline {
    bool playing = false;
    uint64_t baseNs = 0;     // base time while playing
    uint64_t runningNs = 0;  // running time where it stands while not playing
    Time origin = 0;         // position at running time 0 (where the last seek went)
    Time length = 0;         // media start to stop; 0 = not known
    bool loop = false;       // positions wrap at `length`

    // The position (relative to the media start) at clock time `nowNs`:
    // frozen while not playing, wrapped at a loop's end, never past the end.
    Time PositionAt(uint64_t nowNs) const;
};

class MediaSession {
  public:
    using Notifier = std::function<void()>;  // any thread
    using FrameSink =
        std::function<void(const std::shared_ptr<const VideoPicture>&)>;  // streaming thread
    using FirstFrameHook = std::function<void(uint64_t)>;  // streaming thread, clock ns

    // Margin between a start decision and the first frame, enough for the
    // state change to reach the sinks.
    static constexpr uint64_t kStartMarginNs = 5'000'000;

    MediaSession(const QString& name, Notifier notifier, FrameSink frames);
    ~MediaSession();
    MediaSession(const MediaSession&) = delete;
    MediaSession& operator=(const MediaSession&) = delete;

    // Unique per session in the process: tags the notifications.
    uint64_t Generation() const { return m_generation; }

    // Builds the pipeline and starts prerolling (TopologyReady follows, or
    // Failed). start/end: media start and stop (0 = not set); loop: play the
    // segment in segment mode, so its end is SessionEnded instead of the end
    // of stream. False with code and text when the pipeline cannot be built
    // or refuses to start.
    bool Open(const QString& file, const QString& audioDevice, Time start, Time end, bool loop,
              QSize videoSize, uint32_t* code, QString* text);

    // Plays from `position` (relative to the media start; < 0 = from where it
    // stands) so that this position shows at clock time `whenNs` (0 = as soon
    // as possible). Seeks (flushing, accurate) and prerolls first when needed.
    bool Start(Time position, uint64_t whenNs = 0);
    // Prerolls paused at `position` (Paused follows).
    bool Hold(Time position);
    // Paused follows; a start still prerolling holds where it lands instead.
    bool Pause();
    bool Stop();   // Stopped follows
    void Close();  // Closed follows; the pipeline is gone afterwards
    // Video frames dropped because they came too late, so far.
    uint64_t FramesDropped() const { return m_sinkDropped.load() + m_decoderDropped.load(); }
    // After SessionEnded: play the segment again without a gap (non-flushing).
    bool LoopAgain();

    void SetVolume(double linear);
    // Frames are scaled to this size by the pipeline (0x0 = native).
    void SetVideoSize(QSize size);

    // Any thread.
    Time Duration() const;
    // Relative to the media start, from the clock: frozen while paused or
    // prerolling, wrapped at a loop's end, never past the end of the file.
    Time Position() const { return CurrentTimeline().PositionAt(ClockNow()); }
    Timeline CurrentTimeline() const;
    // The sound is being discarded (its output could not be used).
    bool SoundDiscarded() const { return m_audio && m_audio->Discarding(); }
    QSize VideoSize() const;
    bool HasVideo() const { return m_hasVideo.load(); }

    // Preroll frames are handed to the frame sink only while this is on.
    void SetShowPreroll(bool on) { m_showPreroll.store(on); }
    // Called once with the clock time of the first frame rendered after the
    // next start.
    void ArmFirstFrame(FirstFrameHook hook);

    // Owner thread: the events since the last call, after the session's own
    // follow-up transitions.
    std::vector<SessionEvent> TakeEvents();

    static uint64_t ClockNow();

  private:
    enum class Pending { None, Open, Play, Hold, Pause };
    struct RawEvent {
        // AudioFailed: the sound output failed; the session replaces it and
        // plays on (no event for the player).
        enum Kind { AsyncDone, Eos, SegmentDone, Error, Direct, AudioFailed } kind;
        uint64_t serial = 0;
        SessionEvent event;
    };

    bool BuildPlaybin(const QString& file, const QString& audioDevice, QString* text);
    bool BuildCapture(const QString& device, QString* text);
    GstElement* MakeVideoSink();
    bool SeekTo(Time position, bool flush);
    bool EnsurePaused();
    bool GoPlaying(uint64_t whenNs);
    void Queue(const SessionEvent& event);
    void OnAsyncDone(std::vector<SessionEvent>& out);
    void PublishTimeline();

    // Streaming-thread side (MediaSessionBus.cpp).
    friend struct SessionCallbacks;
    // Loop rounds laid end to end (MediaSessionLoop.cpp).
    friend struct LoopSegments;
    void WatchLoopSegments(GstElement* playbin);
    void InstallBusHandler(GstElement* pipeline);
    static void RemoveBusHandler(GstElement* pipeline);
    void HandleBusMessage(GstMessage* message);
    void CountDropped(GstMessage* message);
    void DeliverSample(GstSample* sample, bool preroll);

    const QString m_name;
    const uint64_t m_generation;
    const Notifier m_notifier;
    const FrameSink m_frames;

    // Written by Open on the owner thread before anyone else sees the
    // session; kept until the destructor so that readers never see it go.
    std::atomic<GstElement*> m_pipeline{nullptr};
    // Set by the owner before the pipeline runs, read by bus messages on
    // streaming threads.
    std::atomic<GstElement*> m_videoSink{nullptr};
    // Made by Open on the owner thread before the pipeline runs and kept
    // until the destructor (after the pipeline has stopped): streaming
    // threads use it without a lock.
    std::unique_ptr<AudioOutput> m_audio;
    // Owner thread only.
    bool m_capture = false;
    Time m_start = 0;  // media start, 100 ns
    Time m_end = 0;    // media stop, 0 = to the end
    bool m_loop = false;
    Pending m_pending = Pending::None;
    uint64_t m_pendingWhen = 0;
    uint64_t m_seekSerial = 0;  // async-done messages up to this serial are stale
    uint64_t m_runningNs = 0;   // running time where playback goes on from
    bool m_atPosition = false;  // prerolled and not played since
    Time m_heldPosition = -1;   // position of that preroll
    bool m_playing = false;
    bool m_closed = false;

    // Any thread.
    std::atomic<Time> m_duration{0};
    std::atomic<bool> m_hasVideo{false};
    std::atomic<bool> m_showPreroll{true};
    std::atomic<bool> m_hideOpenPreroll{false};  // the opening preroll is not where it starts
    std::atomic<uint64_t> m_asyncSerial{0};      // async-done messages seen (bus thread)
    // Size frames are scaled to (width << 32 | height; 0 = their own).
    std::atomic<uint64_t> m_targetSize{0};
    static uint64_t PackSize(QSize size) {
        return (static_cast<uint64_t>(size.width()) << 32) | static_cast<uint32_t>(size.height());
    }

    std::atomic<uint64_t> m_frameSize{0};  // last frame: width << 32 | height
    // Video frames dropped for lateness so far, by the sink and by the
    // decoder (bus messages on streaming threads); logged when closing.
    std::atomic<uint64_t> m_sinkDropped{0};
    std::atomic<uint64_t> m_decoderDropped{0};
    // The presentation clock as Position() reads it; the owner publishes it
    // after every change of where or whether the pipeline plays.
    mutable std::mutex m_timelineLock;
    Timeline m_timeline;  // guarded by m_timelineLock
    // Stop of the looping segment in stream ns (-1 = not looping): every
    // round after the first is placed at the previous round's end.
    std::atomic<int64_t> m_loopStopNs{-1};

    std::mutex m_hookLock;
    FirstFrameHook m_firstFrame;  // guarded by m_hookLock
    std::atomic<bool> m_hookArmed{false};

    std::mutex m_eventLock;
    std::deque<RawEvent> m_raw;          // guarded by m_eventLock
    std::vector<SessionEvent> m_direct;  // guarded by m_eventLock: events made by the owner
};

// True when the audio server has a sink of that name. The names seen are
// cached; an unknown name asks the server again (sinks come and go).
bool AudioSinkExists(const QString& sinkName);

}  // namespace media
