/*
 * Turns a result value into text and lets one caller per frame take the back key.
 */
#include "Zozid/Screen.h"

#include <string>

#include "Zozid/BackKey.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/media/Input.h"

namespace Zozid {

std::string ResultText(const std::any& value) {
    if (const auto* s = std::any_cast<std::string>(&value)) return *s;
    // A null pointer becomes empty text, since a std::string must not be built from null.
    if (const auto* c = std::any_cast<const char*>(&value)) return *c ? std::string(*c) : std::string();
    return {};
}

bool BackKey::Released() { return source_ ? source_() : engine::Input::BackKeyReleased(); }

void BackKey::SetSource(std::function<bool()> source) { source_ = std::move(source); }

bool BackKey::Claim() {
    const engine::Engine* running = engine::Engine::Current();
    const std::uint64_t serial = running ? running->Serial() : 0;
    const std::int64_t frame = engine::Time::frameCount();
    // The mark pairs engine serial and frame, so the same frame number under another engine does
    // not count as claimed.
    if ((claimedEngine_ == serial && claimedFrame_ == frame) || !Released()) return false;
    claimedEngine_ = serial;
    claimedFrame_ = frame;
    return true;
}

}  // namespace Zozid
