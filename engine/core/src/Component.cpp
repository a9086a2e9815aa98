/*
 * Runs a component's enable and disable transitions, its routines and its named messages.
 * SetEnabled stores the wanted state at once but fires hooks only while the owning object is live
 * and the component is not being destroyed. Hooks and message handlers go through Engine::Guard,
 * while routines are handed to the current engine's scheduler with this component as their owner.
 */
#include "engine/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneObject.h"

namespace engine {

Component::~Component() = default;

const std::string& Component::Name() const {
    // The function returns a reference, so the fallback string has to outlive the call.
    static const std::string none;
    return object_ ? object_->Name() : none;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!object_ || !object_->IsLive() || destroying_) return;
    auto* engine = Engine::Current();
    if (enabled) {
        if (!awoken_) {
            awoken_ = true;
            Engine::Guard("OnCreate", this, [this] { OnCreate(); });
        }
        // enabled_ is read again because OnCreate may have switched the component off; then
        // neither registration nor OnActivate happens.
        if (enabled_ && !enabledCalled_) {
            enabledCalled_ = true;
            engine->RegisterActive(this);
            Engine::Guard("OnActivate", this, [this] { OnActivate(); });
        }
    } else if (enabledCalled_) {
        // Cleared before the hook runs, so OnDeactivate answers exactly one earlier OnActivate
        // even if the hook calls SetEnabled again.
        enabledCalled_ = false;
        engine->UnregisterActive(this);
        Engine::Guard("OnDeactivate", this, [this] { OnDeactivate(); });
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!object_ || !object_->IsLive() || destroying_) {
        Log::Error("StartRoutine on inactive object '" + Name() + "' (" + TypeName() + "): nothing runs");
        return {};
    }
    return Engine::Current()->Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Engine::Current()->Routines().Stop(handle); }

void Component::StopAllRoutines() {
    if (auto* engine = Engine::Current()) engine->Routines().StopAll(this);
}

void Component::RegisterMessage(std::string name, std::function<void(const std::any&)> handler) {
    // Replacing in place keeps one handler per name, which lets HandleMessage stop at its first
    // match.
    for (auto& [n, h] : messages_)
        if (n == name) {
            h = std::move(handler);
            return;
        }
    messages_.emplace_back(std::move(name), std::move(handler));
}

bool Component::HandleMessage(std::string_view name, const std::any& arg) {
    for (auto& [n, h] : messages_)
        if (n == name) {
            auto fn = h;  // the handler may re-register
            Engine::Guard("message", this, [&] { fn(arg); });
            return true;
        }
    return false;
}

std::string Component::TypeName() const { return TypeNameOf(typeid(*this)); }

std::string Component::TypeNameOf(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter; on failure
    // the mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace engine
