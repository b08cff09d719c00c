#pragma once
// Script events: a kind and a value broadcast to the system engine and to
// every screen engine as thread message 0x8195, so that scripts waiting on
// that event go on.

#include <cstdint>

namespace event {
constexpr uint32_t kMessage = 0x8195;  // wParam = kind, lParam = value

constexpr int Queue = 1;    // a queued file started after a swap
constexpr int Video = 2;    // a file ended
constexpr int Fader = 3;    // a fade finished
constexpr int Network = 4;  // trigger number from the network
constexpr int Stick = 5;    // joystick button
constexpr int Input = 6;
}  // namespace event

// Any thread: logs the event and posts it to every script engine.
void RaiseEvent(int kind, int value);
