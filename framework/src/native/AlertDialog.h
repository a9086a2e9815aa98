#pragma once
// The desktop's stand-in for the phone's native alert: an in-game dialog over everything, which
// the player answers with the pointer and a test driver finds and clicks like any element.
#include "platform/DesktopPlugin.h"

namespace Quorvane::Native {

// Makes the plugin draw its alerts as the dialog "NativeAlert" (buttons "PositiveButton" and
// "NegativeButton"). Without a running engine the alert waits as the plugin's pending alert.
void DrawAlertsInGame(platform::DesktopPlugin& plugin);

}  // namespace Quorvane::Native
