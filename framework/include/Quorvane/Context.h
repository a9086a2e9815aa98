#pragma once
// The static holder of the framework object's live components. Each component enters itself when
// it wakes; the holder keeps weak handles, so a destroyed component reads as none.
#include "Quorvane/Services.h"
#include "engine/Component.h"
#include "engine/Handle.h"

namespace Quorvane {

class PlatformContext;
class PenwickContext;

// A weak reference to a component seen through one of its interfaces.
template <class I>
class ComponentRef {
public:
    void Set(engine::Component* owner, I* iface) {
        owner_ = engine::Handle<engine::Component>(owner);
        iface_ = owner ? iface : nullptr;
    }
    void Clear() { Set(nullptr, nullptr); }
    I* Get() const { return owner_ ? iface_ : nullptr; }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    engine::Handle<engine::Component> owner_;
    I* iface_ = nullptr;
};

struct Context {
    inline static engine::Handle<PlatformContext> QVPlatform;
    inline static engine::Handle<PenwickContext> Penwick;
    inline static ComponentRef<IAnalytics> ZELTH;
    inline static ComponentRef<IAdManager> AdManager;
    inline static ComponentRef<IAttribution> AppsFlyerHelper;
};

}  // namespace Quorvane
