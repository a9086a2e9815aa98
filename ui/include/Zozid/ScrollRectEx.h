#pragma once
// A standard scroll view that hands a drag to its parents when the drag runs mostly along an axis it
// does not scroll, so a list inside a pager passes sideways swipes on to the pager.
#include <functional>

#include "engine/ui/ScrollRect.h"

namespace Zozid {

class ScrollRectEx : public engine::ui::ScrollRect {
public:
    bool routeToParent = false;

    void OnInitializePotentialDrag(engine::ui::PointerEventData& e) override;
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;

    // Every component of every ancestor that handles Handler gets the call.
    template <class Handler>
    void DoForParents(const std::function<void(Handler*)>& action);
};

template <class Handler>
void ScrollRectEx::DoForParents(const std::function<void(Handler*)>& action) {
    for (engine::SceneObject* o = GetObject()->Parent(); o; o = o->Parent())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* h = dynamic_cast<Handler*>(o->GetComponentAt(i))) action(h);
}

}  // namespace Zozid
