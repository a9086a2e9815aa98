/*
 * Lets a scroll view sit inside another by handing a drag to its parents when it runs mainly along
 * an axis this view does not scroll. OnBeginDrag decides once, and routeToParent keeps the whole
 * drag on that path until OnEndDrag.
 */
#include "Zozid/ScrollRectEx.h"

#include <cmath>

namespace Zozid {

using engine::ui::PointerInfo;

void ScrollRectEx::OnInitializePotentialDrag(PointerInfo& e) {
    // The direction is not known yet, so both the parents and this view prepare.
    DoForParents<engine::ui::DragArmReceiver>(
        [&e](engine::ui::DragArmReceiver* h) { h->OnInitializePotentialDrag(e); });
    ScrollView::OnInitializePotentialDrag(e);
}

void ScrollRectEx::OnBeginDrag(PointerInfo& e) {
    const float dx = std::fabs(e.delta.x), dy = std::fabs(e.delta.y);
    // On a vertical-only view, a delta of (8, 3) goes to the parents; equal parts stay here.
    if ((!horizontal() && dx > dy) || (!vertical() && dx < dy)) {
        routeToParent = true;
        DoForParents<engine::ui::DragStartReceiver>(
            [&e](engine::ui::DragStartReceiver* h) { h->OnBeginDrag(e); });
        return;
    }
    routeToParent = false;
    ScrollView::OnBeginDrag(e);
}

void ScrollRectEx::OnDrag(PointerInfo& e) {
    if (routeToParent)
        DoForParents<engine::ui::DragReceiver>([&e](engine::ui::DragReceiver* h) { h->OnDrag(e); });
    else
        ScrollView::OnDrag(e);
}

void ScrollRectEx::OnEndDrag(PointerInfo& e) {
    if (routeToParent)
        DoForParents<engine::ui::DragEndReceiver>([&e](engine::ui::DragEndReceiver* h) { h->OnEndDrag(e); });
    else
        ScrollView::OnEndDrag(e);
    routeToParent = false;
}

}  // namespace Zozid
