#pragma once
// Fills the app flow's seams (AppServices.h) with the real services of services/: the ad manager
// (its calls and events), the consent step of the loading scene, stage analytics and attribution
// events, and the cloud mirror with its record store. Call before Quorvane::Launch.
#include "Quorvane/Launch.h"
#include "tarnwhistle/AppServices.h"

namespace tarnwhistle {

void InstallServices(Quorvane::LaunchOptions& options);
// The cloud mirror alone (the launch check, the record store and the coin copies) on the cloud
// database the settings choose; part of InstallServices.
void InstallCloud(Quorvane::LaunchOptions& options);

}  // namespace tarnwhistle
