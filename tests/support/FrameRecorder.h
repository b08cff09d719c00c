#pragma once
// Records what a screen surface shows as it changes: the clock time of each
// change and, when asked, the frame read back from a grab. The observer runs
// on the changing thread (a streaming thread for video frames).

#include <mutex>
#include <vector>

#include "platform/MediaSession.h"
#include "platform/ScreenSurface.h"
#include "support/MediaClips.h"

class FrameRecorder {
  public:
    enum class Mode {
        Changes,         // every change, timed only (no grab: costs nothing)
        Pictures,        // every change, with the picture read back
        DistinctFrames,  // only changes to another valid frame of a clip
    };
    struct Entry {
        uint64_t clockNs;
        FrameMark mark;
    };

    FrameRecorder(ScreenSurface* surface, Mode mode) : m_surface(surface) {
        surface->SetChangeObserver([this, mode] {
            const uint64_t now = media::MediaSession::ClockNow();
            FrameMark m;
            if (mode != Mode::Changes)
                m = clips::ReadFrame(m_surface->Grab());
            std::lock_guard<std::mutex> g(m_lock);
            if (mode == Mode::DistinctFrames &&
                (!m.valid || (!m_entries.empty() && m_entries.back().mark.number == m.number &&
                              m_entries.back().mark.colour == m.colour)))
                return;
            m_entries.push_back({now, m});
        });
    }
    ~FrameRecorder() { m_surface->SetChangeObserver(nullptr); }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    std::vector<uint64_t> Times() const {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<uint64_t> times;
        for (const Entry& e : m_entries) times.push_back(e.clockNs);
        return times;
    }
    std::vector<FrameMark> Marks() const {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<FrameMark> marks;
        for (const Entry& e : m_entries) marks.push_back(e.mark);
        return marks;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_entries.size();
    }

  private:
    ScreenSurface* m_surface;
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;  // guarded by m_lock
};
