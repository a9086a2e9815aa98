#pragma once
// A standard scroll view that hands a drag to its parents when the drag runs mostly along an axis it
// does not scroll, so a list inside a pager passes sideways swipes on to the pager.
#include <functional>

#include "engine/ui/ScrollView.h"

namespace Zozid {

class ScrollRectEx : public engine::ui::ScrollView {
public:
    bool routeToParent = false;

    void OnInitializePotentialDrag(engine::ui::PointerInfo& e) override;
    void OnBeginDrag(engine::ui::PointerInfo& e) override;
    void OnDrag(engine::ui::PointerInfo& e) override;
    void OnEndDrag(engine::ui::PointerInfo& e) override;

    // Every component of every ancestor that handles Handler gets the call.
    template <class Handler>
    void DoForParents(const std::function<void(Handler*)>& action);
};

template <class Handler>
void ScrollRectEx::DoForParents(const std::function<void(Handler*)>& action) {
    for (engine::SceneObject* o = GetObject()->Parent(); o; o = o->Parent())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* h = dynamic_cast<Handler*>(o->AttachedAt(i))) action(h);
}

}  // namespace Zozid
