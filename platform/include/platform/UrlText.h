#pragma once
// Percent-escaping for addresses the seams build: every byte but the unreserved ones (letters,
// digits, "-", "_", ".", "~") and those in `alsoKeep` becomes "%XX", so no later layer reads a
// blank, a plus or a slash differently.
#include <string>
#include <string_view>

namespace platform {

std::string PercentEscape(std::string_view text, std::string_view alsoKeep = {});

}  // namespace platform
