#pragma once
// What the toolkit's passes look for on an object (layout interfaces, graphics, groups, masks),
// sorted out once per object instead of with a dynamic_cast per component on every read. The
// sorting is kept until the object's component list changes: a component added or removed, or
// another type of component in a slot (a freed address reused), makes the next read sort again.
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Visual.h"

namespace engine::ui::detail {

struct ComponentKind {
    Component* component = nullptr;
    const std::type_info* type =
        nullptr;  // a new component at a reused address of the same type casts the same
    UiComponent* behaviour = nullptr;
    LayoutSizeSource* element = nullptr;
    LayoutDriver* controller = nullptr;
    LayoutOptOut* ignorer = nullptr;
    bool group = false;           // controller is an LayoutGroupDriver
    bool selfController = false;  // controller is an LayoutSelfDriver
    Visual* graphic = nullptr;
    FadeGroup* canvasGroup = nullptr;
    RectClip* mask = nullptr;
    Canvas* canvas = nullptr;
    DropShadow* shadow = nullptr;
    bool Active() const { return component->IsLiveAndEnabled(); }
};

class ComponentKinds {
public:
    bool Matches(const SceneObject* o) const {
        int n = o->ComponentCount();
        if (n != static_cast<int>(kinds_.size())) return false;
        for (int i = 0; i < n; ++i) {
            const Component* c = o->AttachedAt(i);  // the live one: the kept pointer may be stale
            if (kinds_[i].component != c || kinds_[i].type != &typeid(*c)) return false;
        }
        return true;
    }
    void Sort(const SceneObject* o) {
        kinds_.clear();
        kinds_.reserve(o->ComponentCount());
        group_ = controller_ = element_ = graphic_ = false;
        for (int i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->AttachedAt(i);
            ComponentKind k;
            k.component = c;
            k.type = &typeid(*c);
            k.behaviour = dynamic_cast<UiComponent*>(c);
            k.element = dynamic_cast<LayoutSizeSource*>(c);
            k.controller = dynamic_cast<LayoutDriver*>(c);
            k.ignorer = dynamic_cast<LayoutOptOut*>(c);
            k.group = dynamic_cast<LayoutGroupDriver*>(c) != nullptr;
            k.selfController = dynamic_cast<LayoutSelfDriver*>(c) != nullptr;
            if (k.behaviour) {
                k.graphic = dynamic_cast<Visual*>(c);
                k.canvasGroup = dynamic_cast<FadeGroup*>(c);
                k.mask = dynamic_cast<RectClip*>(c);
                k.canvas = dynamic_cast<Canvas*>(c);
                k.shadow = dynamic_cast<DropShadow*>(c);
            }
            group_ |= k.group;
            controller_ |= k.controller != nullptr;
            element_ |= k.element != nullptr;
            graphic_ |= k.graphic != nullptr;
            kinds_.push_back(std::move(k));
        }
    }
    const std::vector<ComponentKind>& All() const { return kinds_; }
    // Whether any component (enabled or not) is of the kind: lets the passes skip plain objects.
    bool AnyGroup() const { return group_; }
    bool AnyController() const { return controller_; }
    bool AnyElement() const { return element_; }
    bool AnyGraphic() const { return graphic_; }

private:
    std::vector<ComponentKind> kinds_;
    bool group_ = false, controller_ = false, element_ = false, graphic_ = false;
};

// The rect transform of `o`: usually its first component, so no search.
inline RectTransform* RectOf(const SceneObject* o) {
    if (!o) return nullptr;
    if (o->ComponentCount() > 0) {
        Component* first = o->AttachedAt(0);
        if (typeid(*first) == typeid(RectTransform)) return static_cast<RectTransform*>(first);
    }
    return o->Attached<RectTransform>();
}

// The sorted components of `o`: kept on its rect transform; sorted into `scratch` for an object
// without one.
const ComponentKinds& KindsOf(const SceneObject* o, ComponentKinds& scratch);
// LayoutQuery's min, preferred and flexible sizes of one axis, read in one walk.
void LayoutSizes(const RectTransform* rect, int axis, float& min, float& preferred, float& flexible);
// Brings every active rectangle under `root` up to date (the frame's catch-up before layout).
void RefreshTree(SceneObject* root);

}  // namespace engine::ui::detail
