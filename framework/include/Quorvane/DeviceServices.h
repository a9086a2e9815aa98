#pragma once
// The device's own services behind the framework's seams: the native bridge (NativeInterface over
// the platform plugin), Firebase (platform::Firebase::Current()), its crash reporting, the
// control-center client and the plugin's init; and the environments those clients read back.
#include "Quorvane/Launch.h"

namespace Quorvane {

// Fills the device seams of `options` (those already set are kept) and wires the native bridge's
// and the control-center client's view of the platform, the profile and the wallet.
void UseDeviceServices(LaunchOptions& options);

}  // namespace Quorvane
