#pragma once
// The audio output of one media session: a bin that playbin takes as its
// audio sink, holding the screen's sound server sink (pulsesink) or, when
// that cannot be used, a stand-in that consumes the sound in time and
// discards it (fakesink, synchronised to the clock). A file never loses its
// picture for want of its sound:
//   - a configured sink that the server does not know is replaced by the
//     server's default sink;
//   - a sink that cannot be opened (no server, a stale socket, a server that
//     refuses) is replaced by the stand-in before the file starts;
//   - a sink that fails later (its server went away, the device vanished
//     between the check and the stream) is swapped for the stand-in where it
//     stands: its failure never reaches the rest of the pipeline, so the
//     picture and the clock go on and the file ends as usual.
// Each replacement logs one WARN naming the device and the reason. Every
// session builds its own output, so the next file tries the configured
// device again.
//
// Threads: built, shut down and destroyed on the session's owner thread.
// Owns() and MarkFailed() are called from any thread (bus messages are
// posted on streaming threads and on the sound server's thread); the swap
// itself runs on the streaming thread that meets the failure or on the
// owner thread, whichever comes first, once.

#include <QString>
#include <atomic>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstObject GstObject;
typedef struct _GstPad GstPad;

namespace media {

class AudioOutput {
  public:
    // `device`: the sink name of the screen's output, empty = the default.
    // `owner`: the name shown at the end of log lines ("Screen 1 Video 1").
    AudioOutput(const QString& device, const QString& owner);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The bin for playbin's "audio-sink" (a floating reference until
    // playbin takes it), or nullptr when no element could be made.
    GstElement* Element() const { return m_bin; }

    // Any thread: `source` is the server sink or one of its children, i.e.
    // a message of it concerns the output and not the file.
    bool Owns(GstObject* source) const;
    // Any thread: the server sink reported a failure; the swap follows on
    // the next data, or at the latest when the owner calls Recover().
    void MarkFailed(const QString& reason);
    // Owner thread: carries out a swap that is due.
    void Recover();
    // Owner thread, after the pipeline went to NULL: lets go of a
    // swapped-out server sink.
    void Shutdown();

    // Whether the sound is being discarded (tests and status).
    bool Discarding() const { return m_discarding.load(); }

  private:
    struct Pads;  // the pad functions (AudioOutput.cpp)
    friend struct Pads;

    GstElement* OpenServerSink(QString* reason);
    GstElement* MakeStandIn(bool async);
    void Install(GstElement* sink);
    void SwapToStandIn();
    void InstallStandIn();
    void WarnDiscarding(const QString& device, const QString& reason);

    const QString m_owner;
    QString m_device;  // set by the constructor, then read-only: the sink in use, empty = default

    // Made by the constructor; the bin is kept until the destructor.
    GstElement* m_bin = nullptr;
    GstPad* m_ghost = nullptr;                   // the bin's sink pad
    std::atomic<GstElement*> m_server{nullptr};  // the server sink while it is in the bin
    // The server sink as made by the constructor, then read-only; referenced
    // until the destructor so that Owns() never meets a freed object.
    GstElement* m_watched = nullptr;

    mutable std::mutex m_swapLock;
    bool m_swapped = false;                 // guarded by m_swapLock
    GstElement* m_removed = nullptr;        // guarded by m_swapLock: the failed server sink
    QString m_reason;                       // guarded by m_swapLock: why it failed
    std::atomic<bool> m_failed{false};      // a failure is known, the swap may still be due
    std::atomic<bool> m_discarding{false};  // the stand-in is the output
    // Set last by the constructor, read first by the pad functions: what the
    // constructor wrote is seen by the streaming threads, which reach this
    // object through GStreamer's own hand-over.
    std::atomic<bool> m_built{false};
};

}  // namespace media
