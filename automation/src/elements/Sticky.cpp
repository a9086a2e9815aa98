/*
 * Gives a scene object a lasting identifier plus a path and name that are recomputed whenever they
 * are read. The identifier is made once and then kept, unless a stored one is set in its place.
 */
#include <random>

#include "Ovix/Element.h"
#include "engine/Log.h"

namespace Ovix {

std::string Sticky::Id() const { return std::string("Ovix-") + (m_bUnsafe ? "UNSAFE-" : "") + m_sUniqueGuid; }

std::string Sticky::Path() {
    CalculatePath();
    return m_sPath;
}

void Sticky::CalculatePath() { m_sPath = Element::ConstructXPath(ElementRef::Transform(GetObject())); }

std::string Sticky::Name() {
    CalculateName();
    return m_sName;
}

void Sticky::CalculateName() { m_sName = GetObject() ? GetObject()->Name() : std::string(); }

void Sticky::GenerateUId() {
    if (!m_sUniqueGuid.empty()) return;
    std::random_device device;
    std::mt19937_64 rng((static_cast<std::uint64_t>(device()) << 32) ^ device());
    const char* hex = "0123456789abcdef";
    std::string g;
    // Writes 32 random hex digits with dashes after the 8th, 12th, 16th and 20th, giving the
    // 8-4-4-4-12 grouping of a GUID in 36 characters.
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) g += '-';
        g += hex[rng() & 15];
    }
    m_sUniqueGuid = g;
}

void Sticky::SetStoredGuid(std::string guid) {
    m_bUnsafe = false;
    m_sUniqueGuid = std::move(guid);
    // Does nothing when a stored value was given; an empty one gets a fresh identifier.
    GenerateUId();
    CalculatePath();
    CalculateName();
}

void Sticky::Start() {
    if (GetObject()->AllAttached<Sticky>().size() > 1) {
        engine::Log::Error(
            "Ovix.Sticky Error - You cannot attach more than one Sticky component to a single game object.");
        return;
    }
    GenerateUId();
    CalculatePath();
    CalculateName();
}

}  // namespace Ovix
