#pragma once
// The test automation agent, in the order a request travels:
//   Agent.h       the factory the profile calls (user-level bit 26) and the one-run switch
//   Server.h      the loopback HTTP listener, the job queue and the main-thread pump
//   Job.h         jobs, requests (the commands' base) and replies with their exact text
//   Element.h     element ids, the weak element references, Sticky, the element functions
//   Reflection.h  the explicit registry of classes, properties, methods and static methods
//   Requests.h    the 26 commands
#include "Ovix/Agent.h"
#include "Ovix/Element.h"
#include "Ovix/Job.h"
#include "Ovix/Reflection.h"
#include "Ovix/Requests.h"
#include "Ovix/Server.h"
