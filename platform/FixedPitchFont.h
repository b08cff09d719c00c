#pragma once
// The face of fixed-pitch text: the overlay text, the log window and the
// clocks are set in "Consolas". Where that family is not installed, Qt's
// font matching asks fontconfig for a monospace face, and fontconfig may
// answer with one that Qt does not report as fixed-pitch: with
// fonts-noto-mono installed it answers "Noto Sans Mono", some of whose
// glyphs are wider than the rest, so columns and clock digits would not line
// up. A substitution of the family by a face that Qt does report as
// fixed-pitch makes the matching take that face first.

#include <QFont>
#include <QString>

// "Consolas": the family name fonts are stored and shown with.
QString FixedPitchFamily();

// The family at `pointSize` (-1: the default size) with the monospace hint.
QFont FixedPitchFont(int pointSize = -1);

// Main thread, once at start-up before any widget draws with `family` (the
// matching remembers what it found for a font). Unless `family` is
// installed, substitutes it by the first installed family that Qt reports
// as fixed-pitch and that draws as itself: "DejaVu Sans Mono"
// (fonts-dejavu-core, installed by scripts/setup.sh), else any other.
// Returns the family `family` is drawn with when that face is fixed-pitch,
// an empty string when it is not (no fixed-pitch face at all, or `family`
// installed as a proportional face).
QString InstallFixedPitchSubstitute(const QString& family = FixedPitchFamily());
