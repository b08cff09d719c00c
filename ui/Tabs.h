#pragma once
// The six console tabs, created in this order by the main window: Video
// Control, Overlay Image, Overlay Text, Script Editor, System Control (with
// the triggers, inputs/SystemControlTab.h) and Screen Setup.

#include "inputs/SystemControlTab.h"
#include "ui/OverlayImageTab.h"
#include "ui/OverlayTextTab.h"
#include "ui/ScreenSetupTab.h"
#include "ui/ScriptEditorTab.h"
#include "ui/VideoControlTab.h"
