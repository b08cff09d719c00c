/*
 * Runs one screen's fades on the fader thread. The Start and Abort calls copy their parameters
 * into m_pending under m_pendingLock and post a message. OnMessage then makes that the running
 * fade in m_fade and sets the pulse interval to its delay, and each OnPulse advances one step. A
 * colour fade repaints the overlay's colour layer at a rising or falling opacity and raises a
 * Fader event at its end. A cross-fade shifts the alphas and stacking of the two video layers and
 * posts CrossFadeDone to the station; a fade stops when the interval goes back to kInfinite.
 */
#include "playback/FaderThread.h"

#include <algorithm>

#include "app/Globals.h"
#include "platform/Log.h"
#include "platform/ScreenSurface.h"
#include "playback/Events.h"
#include "playback/ImageWindow.h"

FaderThread::FaderThread(const QString& name, SystemThread* station, ImageWindow* overlay,
                         ScreenSurface* surface, int screenNumber)
    : SystemThread(name, kInfinite),
      m_station(station),
      m_overlay(overlay),
      m_surface(surface),
      m_screenNumber(screenNumber) {}

void FaderThread::StartColorFade(const QColor& colour, int step, uint32_t delay, int mode) {
    if (mode != kModeOut && mode != kModeIn) {
        SystemLog(QtWarningMsg, "Fade mode %1 refused: %2", mode, Name());
        return;
    }
    {
        std::lock_guard<std::mutex> g(m_pendingLock);
        m_pending.colour = colour;
        m_pending.step = ClampStep(step);
        m_pending.delay = ClampDelay(delay);
        m_pending.mode = mode;
        m_pending.red = colour.red();
        m_pending.green = colour.green();
        m_pending.blue = colour.blue();
        // The level starts at the end the mode fades from: 0 (transparent) for mode 2, 255
        // (opaque) for mode 3. requestedAt records the layer generation now, so BeginColorFade can
        // tell whether a clear, image or colour arrived before the fader thread took the request.
        m_pending.level = mode == kModeOut ? 0 : 255;
        m_pending.requestedAt = m_overlay ? m_overlay->LayerGeneration() : 0;
    }
    SystemLog(QtInfoMsg, "Fade cycle starting: %1", Name());
    Post(fadermsg::StartColorFade);
}

void FaderThread::StartCrossFade(int direction, int step, uint32_t delay) {
    {
        std::lock_guard<std::mutex> g(m_pendingLock);
        m_pending.direction = direction;
        m_pending.step = ClampStep(step);
        m_pending.delay = ClampDelay(delay);
        m_pending.mode = kModeCross;
    }
    SystemLog(QtInfoMsg, "Video fade starting: %1", Name());
    Post(fadermsg::StartCrossFade);
}

void FaderThread::AbortFade() {
    // This check runs on the caller's thread and is only an early return. The fade may still end
    // between here and the message, which is why OnMessage checks the interval again.
    if (PulseInterval() == kInfinite)
        return;
    SystemLog(QtInfoMsg, "Fade cycle aborted: %1", Name());
    Post(fadermsg::Abort);
}

void FaderThread::OnMessage(const ThreadMessage& message) {
    switch (message.message) {
        case fadermsg::StartColorFade:
            BeginColorFade();
            break;
        case fadermsg::StartCrossFade:
            BeginCrossFade();
            break;
        case fadermsg::Abort:
            // The overlay and the video layers stay as the last step left them.
            if (PulseInterval() != kInfinite)
                ChangePulseInterval(kInfinite);
            break;
        default:
            break;
    }
}

void FaderThread::OnPulse(uint64_t) {
    if (m_fade.mode == kModeCross)
        CrossStep();
    else
        ColorStep();
}

void FaderThread::BeginColorFade() {
    Fade next;
    {
        std::lock_guard<std::mutex> g(m_pendingLock);
        // This is a copy, so later Start calls may overwrite m_pending while this fade runs.
        next = m_pending;
    }
    uint64_t generation = ImageWindow::kNoGeneration;
    if (m_overlay) {
        bool superseded = false;
        generation = m_overlay->SetColorLayer(next.mode, next.level, next.red, next.green,
                                              next.blue, next.requestedAt, &superseded);
        if (superseded) {
            // A clear (or a new picture or colour) came after the request:
            // the fade would put back a layer the screen was cleared of.
            // Whatever ran before goes on as it was.
            SystemLog(QtInfoMsg, "Fade cycle aborted: %1", Name());
            return;
        }
        m_overlay->RenderOverlay();
    }
    // m_fade and m_fadeGeneration change together, so every step checks the generation that this
    // fade began. Without an overlay, generation stays kNoGeneration and the steps only count to
    // the end and raise the event.
    m_fade = next;
    m_fadeGeneration = generation;
    ChangePulseInterval(m_fade.delay);
}

void FaderThread::BeginCrossFade() {
    {
        std::lock_guard<std::mutex> g(m_pendingLock);
        // Only the cross-fade fields are taken. The colour and rgb left in m_fade from an earlier
        // colour fade are not read by CrossStep.
        m_fade.delay = m_pending.delay;
        m_fade.step = m_pending.step;
        m_fade.mode = kModeCross;
        m_fade.direction = m_pending.direction;
    }
    m_fade.level = 0;
    if (m_surface) {
        // The outgoing slot fully shown on top, the incoming one invisible below it.
        m_surface->SetKiosk(app::kioskMode.load());
        if (m_fade.direction != 0)
            m_surface->SetVideoLayers(stacking::SlotZeroOnTop, 255, 0);
        else
            m_surface->SetVideoLayers(stacking::SlotOneOnTop, 0, 255);
    }
    ChangePulseInterval(m_fade.delay);
}

void FaderThread::ColorStep() {
    // Example: mode 2 with step 10 goes 10, 20, … 250, then 255 by the clamp, which is 26 pulses
    // (about a second at a 40 ms delay). Mode 3 counts down from 255 to 0 the same way.
    if (m_fade.mode == kModeOut)
        m_fade.level = std::min(m_fade.level + m_fade.step, 255);
    else
        m_fade.level = std::max(m_fade.level - m_fade.step, 0);
    if (m_running.load() == 1) {
        // A step after a clear, an image or a colour that came in during
        // the fade changes nothing: the fade goes on unseen to its end.
        if (m_overlay && m_overlay->SetFadeLevel(m_fade.level, m_fadeGeneration))
            m_overlay->RenderOverlay();
    } else {
        // A closed station forces the end value, so the check below finishes the fade at once and
        // still raises its event.
        m_fade.level = 0;
    }
    if (m_fade.level == 0 || m_fade.level == 255) {
        RaiseEvent(event::Fader, m_screenNumber.load());
        SystemLog(QtInfoMsg, "Fade cycle finished: %1", Name());
        ChangePulseInterval(kInfinite);
    }
}

void FaderThread::CrossStep() {
    // Example, direction non-zero, step 64: the levels are 64, 128, 192, 255. At 64, slot 0 stays
    // on top with alpha 191 over slot 1 at 64; at 128, slot 1 (128 > 127) moves on top.
    m_fade.level = std::min(m_fade.level + m_fade.step, 255);
    const int incoming = m_fade.level;
    const int outgoing = 255 - incoming;
    // The more opaque layer is always the upper one: the order flips at the midpoint.
    if (m_surface) {
        if (m_fade.direction != 0) {
            int order = incoming > outgoing ? stacking::SlotOneOnTop : stacking::SlotZeroOnTop;
            m_surface->SetVideoLayers(order, outgoing, incoming);
        } else {
            int order = incoming > outgoing ? stacking::SlotZeroOnTop : stacking::SlotOneOnTop;
            m_surface->SetVideoLayers(order, incoming, outgoing);
        }
    }
    if (m_fade.level == 255) {
        SystemLog(QtInfoMsg, "Video fade finished: %1", Name());
        if (m_station)
            m_station->Post(fadermsg::CrossFadeDone);
        ChangePulseInterval(kInfinite);
    }
}
