#pragma once
// The agent's commands (namespace Ovix::Requests), registered by class name in this order, which
// is also the order of the GetCommandList reply.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ovix/Job.h"

namespace Ovix::Requests {

// The agent's command types (namespace "Ovix.Requests"), entered by the Server at start-up.
using CommandEntry = HandlerType;

// AdShow, CallAdManagerMethod, CallStatic, ClearElementText, ClickElement, ComplexTapElement,
// ElementReflection, FindElement, GetAdConfig, GetAllShopItems, GetElementAttribute,
// GetElementLocation, GetElementSize, GetElementText, GetInterstitialZones, GetPlatformPerformance,
// GetProfile, GetCommandList, LoadLevel, PageSource, SetElementText, SetTestDevice,
// TouchDownElement, TouchLongClickElement, TouchMoveElement, TouchUpElement.
const std::vector<CommandEntry>& CommandTable();

// The factories of each source file, in table order within the file.
std::unique_ptr<JobRequest> MakeElementQuery(const std::string& name, Json params);  // the seven of source/
std::unique_ptr<JobRequest> MakeCommand(const std::string& name, Json params);       // the others

// The page source of the loaded scenes (also for tests and the client's checks).
std::string WritePageSource();

}  // namespace Ovix::Requests
