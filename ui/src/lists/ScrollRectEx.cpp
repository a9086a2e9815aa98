#include "Zozid/ScrollRectEx.h"

#include <cmath>

namespace Zozid {

using engine::ui::PointerEventData;

void ScrollRectEx::OnInitializePotentialDrag(PointerEventData& e) {
    DoForParents<engine::ui::IInitializePotentialDragHandler>(
        [&e](engine::ui::IInitializePotentialDragHandler* h) { h->OnInitializePotentialDrag(e); });
    ScrollRect::OnInitializePotentialDrag(e);
}

void ScrollRectEx::OnBeginDrag(PointerEventData& e) {
    const float dx = std::fabs(e.delta.x), dy = std::fabs(e.delta.y);
    if ((!horizontal() && dx > dy) || (!vertical() && dx < dy)) {
        routeToParent = true;
        DoForParents<engine::ui::IBeginDragHandler>([&e](engine::ui::IBeginDragHandler* h) { h->OnBeginDrag(e); });
        return;
    }
    routeToParent = false;
    ScrollRect::OnBeginDrag(e);
}

void ScrollRectEx::OnDrag(PointerEventData& e) {
    if (routeToParent)
        DoForParents<engine::ui::IDragHandler>([&e](engine::ui::IDragHandler* h) { h->OnDrag(e); });
    else
        ScrollRect::OnDrag(e);
}

void ScrollRectEx::OnEndDrag(PointerEventData& e) {
    if (routeToParent)
        DoForParents<engine::ui::IEndDragHandler>([&e](engine::ui::IEndDragHandler* h) { h->OnEndDrag(e); });
    else
        ScrollRect::OnEndDrag(e);
    routeToParent = false;
}

}  // namespace Zozid
