#pragma once
// Random identifiers: the one place the game makes them (install ids, advertising ids, sessions).
#include <string>

namespace engine {

// A new random version-4 UUID in its lower-case hyphenated form ("xxxxxxxx-xxxx-4xxx-yxxx-..."),
// made by the system's UUID library from the kernel's random bytes.
std::string RandomUuid();

}  // namespace engine
