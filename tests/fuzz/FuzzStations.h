#pragma once
// The screens the command fuzz target drives its handlers against, in two
// forms that take turns in the station and screen tables:
//   - Live: two small stations started on the offscreen platform (overlay,
//     fader and script engines running) with empty video and script
//     folders, so text, colour, picture and fade commands reach the overlay
//     and the fader for real while no file is ever opened for playing;
//   - Idle: two stations that were never started, with a video file, a
//     picture and a script in their folders, so every check of every
//     handler runs to its end while the station operations find no thread
//     to post to.
// Created on first use; stopped and freed at exit.

namespace fuzzworld {
enum class Set { Live, Idle };
// Registers the set's stations, screen records and media folders.
void Install(Set set);
}  // namespace fuzzworld
