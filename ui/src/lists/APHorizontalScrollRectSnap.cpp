/*
 * Scrolls a row of items so that one of them comes to rest in the middle of the view. Refresh
 * collects the live children of the content into _items and sets the padding that lets the first
 * and last be centred. A drag end, Prev, Next or Move then picks an item through SetTargetItem,
 * which reports a change of index and repaints the indicator icons, and Update eases the content
 * toward it. Until the first Refresh _items is empty, so Update and Move do nothing.
 */
#include "Zozid/APHorizontalScrollRectSnap.h"

#include <cmath>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"

namespace Zozid {

using namespace engine;
using engine::ui::RectTransform;

ui::ScrollView* APHorizontalScrollRectSnap::SR() const {
    if (!_sr) _sr = Handle<ui::ScrollView>(Attached<ui::ScrollView>());
    return _sr.Get();
}

// Uses the layout group on the content, or attaches one, and caches it. The result is null without
// a scroll view or content, which Refresh rules out before it uses HLG and CSF.
ui::RowLayout* APHorizontalScrollRectSnap::HLG() const {
    if (!_hlg)
        if (ui::ScrollView* sr = SR(); sr && sr->content()) {
            SceneObject* c = sr->content()->GetObject();
            auto* g = c->Attached<ui::RowLayout>();
            _hlg = Handle<ui::RowLayout>(g ? g : c->Attach<ui::RowLayout>());
        }
    return _hlg.Get();
}

ui::FitToContent* APHorizontalScrollRectSnap::CSF() const {
    if (!_csf)
        if (ui::ScrollView* sr = SR(); sr && sr->content()) {
            SceneObject* c = sr->content()->GetObject();
            auto* f = c->Attached<ui::FitToContent>();
            _csf = Handle<ui::FitToContent>(f ? f : c->Attach<ui::FitToContent>());
        }
    return _csf.Get();
}

RectTransform* APHorizontalScrollRectSnap::RT() const { return RectTransform::Of(GetObject()); }

IScrollRectSnap* APHorizontalScrollRectSnap::Listener() const {
    // The raw interface pointer is used only while the component handle beside it tests true;
    // otherwise the listener object is searched again and its first matching component wins.
    if (_listenerComponent) return _listener;
    _listener = nullptr;
    if (SceneObject* o = _eventListener.Get())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* l = dynamic_cast<IScrollRectSnap*>(o->AttachedAt(i))) {
                _listenerComponent = Handle<Component>(o->AttachedAt(i));
                _listener = l;
                break;
            }
    return _listener;
}

void APHorizontalScrollRectSnap::SetEventListener(SceneObject* listener) {
    if (listener == _eventListener.Get()) return;
    _eventListener = Handle<SceneObject>(listener);
    // Both cached values must go, or Listener would keep returning the component of the previous
    // object.
    _listenerComponent = {};
    _listener = nullptr;
}

RectTransform* APHorizontalScrollRectSnap::IndicatorParent() {
    if (!_indicatorParent) {
        SceneObject* o = ui::CreateElement("Indicator", GetObject());
        auto* rt = RectTransform::Of(o);
        rt->SetExtraSize({0, 0});
        o->SetLocalScale({1, 1, 1});
        _indicatorParent = Handle<RectTransform>(rt);
    }
    return _indicatorParent.Get();
}

void APHorizontalScrollRectSnap::SetItemIndicatorAlign(ITEM_INDICATOR_ALIGN a) {
    if (a == _itemIndicatorAlign) return;
    _itemIndicatorAlign = a;
    RefreshIndicator();
}
void APHorizontalScrollRectSnap::SetIndicatorInterval(float v) {
    if (v == _indicatorInterval) return;
    _indicatorInterval = v;
    RefreshIndicator();
}
void APHorizontalScrollRectSnap::SetIndicatorOffset(float v) {
    if (v == _indicatorOffset) return;
    _indicatorOffset = v;
    RefreshIndicator();
}

int APHorizontalScrollRectSnap::IndexOf(const RectTransform* item) const {
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i].Get() == item) return static_cast<int>(i);
    return -1;
}

// Reference point for all offsets: the content offset that centres an item is minus its distance
// from the first item. With items at x 300 and 800, the second is centred at offset -500.
float APHorizontalScrollRectSnap::FirstX() const {
    return _items.empty() || !_items.front() ? 0 : _items.front()->GetObject()->LocalPosition().x;
}

float APHorizontalScrollRectSnap::ViewWidth() const {
    ui::ScrollView* sr = SR();
    RectTransform* view = sr && sr->viewport() ? sr->viewport() : RT();
    return view->size().x;
}

void APHorizontalScrollRectSnap::Start() { StartRoutine(RefreshAtEndOfFirstFrame()); }

Routine APHorizontalScrollRectSnap::RefreshAtEndOfFirstFrame() {
    // Children added earlier in the first frame are thus in place when Refresh collects them.
    co_await FrameEnd();
    Refresh();
}

void APHorizontalScrollRectSnap::Refresh() {
    ui::ScrollView* sr = SR();
    if (!sr || !sr->content()) return;
    RectTransform* content = sr->content();
    // Anchored and pivoted at the left edge, the content has offset 0 with the first item centred
    // and negative offsets further along. Update, GetClosestItem and MoveImmediately all count on
    // this.
    content->SetAnchors({0, 0}, {0, 1});
    content->SetPivot({0, 0.5f});
    content->SetCornerLow({0, 0});
    content->SetCornerHigh({0, 0});
    // Update moves the content by itself, so the scroll view's own bounds and inertia must not
    // move it as well.
    sr->SetMovementType(ui::MovementType::Unrestricted);
    sr->settings().inertia = false;
    ui::RowLayout* hlg = HLG();
    hlg->SetChildAlign(BoxAlign::MiddleLeft);
    hlg->sizeChildWidth = false;
    hlg->sizeChildHeight = false;
    CSF()->SetHorizontalFit(ui::FitToContent::FitMode::MinSize);

    _items.clear();
    SceneObject* c = content->GetObject();
    for (int i = 0; i < c->ChildCount(); ++i) {
        SceneObject* child = c->GetChild(i);
        // Inactive children get no index, so an item's index can be lower than its child position.
        if (!child->IsLiveSelf()) continue;
        auto* rt = child->Attached<RectTransform>();
        if (!rt) continue;
        // The size of _items before the insertion is the index this item is about to get.
        if (IScrollRectSnap* l = Listener()) l->OnUpdateItem(static_cast<int>(_items.size()), rt);
        _items.emplace_back(rt);
    }
    if (!_items.empty()) {
        float vw = ViewWidth();
        ui::EdgeInsets padding = hlg->padding();
        // Half the space left beside the end item centres it: a 600 wide view and a 400 wide item
        // give 100. An item wider than the view gives a negative padding, 700 giving -50, and is
        // still centred.
        padding.left = std::trunc((vw - _items.front()->size().x) * 0.5f);
        padding.right = std::trunc((vw - _items.back()->size().x) * 0.5f);
        hlg->SetPadding(padding);
        // With the same numbers the centred item covers 100 to 500 and the next one starts at 600,
        // just outside the view.
        if (_useScreenSpacing) hlg->SetSpacing(padding.left);
    }
    // Positions and sizes are brought up to date at once, since a call such as MoveImmediately may
    // read them right after Refresh.
    ui::LayoutPass::RelayoutNow(content);
    RefreshIndicator();
}

void APHorizontalScrollRectSnap::Update() {
    ui::ScrollView* sr = SR();
    RectTransform* target = _targetItem.Get();
    if (!sr || !sr->content() || _items.empty() || !target) return;
    RectTransform* content = sr->content();
    const float f = FirstX();
    const float t = target->GetObject()->LocalPosition().x;
    const float c = content->anchorOffset().x;
    // Less than one unit from the goal, the content is put exactly on it and the target dropped,
    // which ends the easing. With the target 500 from the first item, an offset of -499.3 counts
    // as arrived.
    if (std::fabs(std::fabs(c) - (t - f)) < 1) {
        content->SetAnchorOffset({-(t - f), 0});
        _targetItem.Reset();
        return;
    }
    const float maxScroll = content->size().x - ViewWidth();
    float d = -(t - f);
    // Content dragged beyond either end is drawn to that end instead of to the target.
    if (c > 0)
        d = 0;
    else if (c < -1 - maxScroll)
        d = -maxScroll;
    // Each call covers the fraction _snapSpeed of the remaining way: at 0.1 from 0 toward -500,
    // the offsets run -50, -95 and so on.
    content->SetAnchorOffset({math::Lerp(c, d, _snapSpeed), 0});
}

void APHorizontalScrollRectSnap::OnBeginDrag(ui::PointerInfo& e) {
    _dragging = true;
    // With no target Update leaves the content alone, so it does not pull against the drag.
    _targetItem.Reset();
    _beginTime = Time::time();
    if (ui::ScrollView* sr = SR(); sr && sr->content()) _beginPosX = e.position.x;
}

// Covers a drag whose begin call did not arrive here: the first move then stops the easing
// instead.
void APHorizontalScrollRectSnap::OnDrag(ui::PointerInfo&) {
    if (_dragging) return;
    _dragging = true;
    _targetItem.Reset();
}

void APHorizontalScrollRectSnap::OnEndDrag(ui::PointerInfo& e) {
    _dragging = false;
    // A short, fast drag moves by one item even if it did not get halfway. With a width of 600 and
    // a sensitivity of 1, the limit is 600 units per second; 150 units in 0.2 s make 750 and pass,
    // provided 0.2 s is within _swipeThresholdTime. Other drags settle on the closest item.
    if (_useSwipeBySpeed) {
        float d = Time::time() - _beginTime;
        float distance = _beginPosX - e.position.x;
        // A drag of no time or no distance is no swipe (and no division by zero).
        if (d > 0 && d <= _swipeThresholdTime && distance != 0) {
            float speed = distance / d;
            if (std::fabs(speed) >= RT()->size().x * _swipeSensitivity) {
                // Distance is start minus end, so a negative speed means the pointer went right,
                // which brings in the previous item.
                if (speed < 0)
                    Prev(false);
                else
                    Next(false);
                return;
            }
        }
    }
    SetTargetItem(GetClosestItem());
}

RectTransform* APHorizontalScrollRectSnap::GetClosestItem() const {
    ui::ScrollView* sr = SR();
    if (_items.empty() || !sr || !sr->content()) return nullptr;
    const float f = FirstX();
    const float c = sr->content()->anchorOffset().x;
    RectTransform* best = nullptr;
    float bestDistance = 0;
    for (auto& item : _items) {
        if (!item) continue;
        // The distance of the content from the offset that would centre this item. At offset -300,
        // items 0 and 500 from the first give 300 and 200, so the second wins; on a tie the
        // earlier item stays.
        float dist = std::fabs(item->GetObject()->LocalPosition().x + c - f);
        if (!best || dist < bestDistance) {
            best = item.Get();
            bestDistance = dist;
        }
    }
    return best;
}

void APHorizontalScrollRectSnap::Prev(bool immediately) {
    // Counting from the pending target lets quick repeated calls add up: with item 2 still on its
    // way, two calls lead to item 0. After a drag there is no target, so the item closest to the
    // middle is the start.
    RectTransform* current = _targetItem ? _targetItem.Get() : GetClosestItem();
    int i = IndexOf(current);
    if (i > 0) {
        if (immediately)
            MoveImmediately(_items[i - 1].Get());
        else
            SetTargetItem(_items[i - 1].Get());
        return;
    }
    // At the first item there is nowhere to go, so the content eases back to where it was.
    SetTargetItem(current);
}

void APHorizontalScrollRectSnap::Next(bool immediately) {
    RectTransform* current = _targetItem ? _targetItem.Get() : GetClosestItem();
    int i = IndexOf(current);
    if (i >= 0 && i < static_cast<int>(_items.size()) - 1) {
        if (immediately)
            MoveImmediately(_items[i + 1].Get());
        else
            SetTargetItem(_items[i + 1].Get());
        return;
    }
    SetTargetItem(current);
}

void APHorizontalScrollRectSnap::Move(int index, bool immediately) {
    // An index outside the list is ignored and leaves the current target as it is.
    if (index < 0 || index >= static_cast<int>(_items.size())) return;
    if (immediately)
        MoveImmediately(_items[index].Get());
    else
        SetTargetItem(_items[index].Get());
}

void APHorizontalScrollRectSnap::MoveImmediately(RectTransform* target) {
    ui::ScrollView* sr = SR();
    if (!target || !sr || !sr->content()) return;
    // The offset is set before the target is announced, so listeners already find the content in
    // place. The next Update sees it as arrived and drops the target.
    sr->content()->SetAnchorOffset({-(target->GetObject()->LocalPosition().x - FirstX()), 0});
    SetTargetItem(target);
}

// Null only clears the target. The change is reported when an item is chosen, not when the content
// arrives, and choosing the item of lastIndex again sets the content moving without a report.
void APHorizontalScrollRectSnap::SetTargetItem(RectTransform* item) {
    _targetItem = Handle<RectTransform>(item);
    if (!item) return;
    int i = IndexOf(item);
    if (i == lastIndex) return;
    _onChangeItem.Invoke(i, item);
    if (IScrollRectSnap* l = Listener()) l->OnChangeItem(i, item);
    // Set after the callbacks, which still run with the old index, but before UpdateIndicator,
    // which uses it to pick the active icon.
    lastIndex = i;
    if (_itemIndicatorAlign == ITEM_INDICATOR_ALIGN::DISABLE)
        IndicatorParent()->GetObject()->SetLive(false);
    else
        UpdateIndicator();
}

ui::Image* APHorizontalScrollRectSnap::GetIcon() {
    ui::Image* icon = nullptr;
    for (auto& i : _icons)
        if (i && !i->GetObject()->IsLiveSelf()) {
            icon = i.Get();
            break;
        }
    if (!icon) {
        SceneObject* o = ui::CreateElement("Icon", IndicatorParent()->GetObject());
        o->SetLocalScale({1, 1, 1});
        o->SetLocalPosition({0, 0, 0});
        icon = o->Attach<ui::Image>();
        icon->keepAspect = true;
        _icons.emplace_back(icon);
    }
    icon->SetSprite(_deactiveIcon);
    icon->SizeToSprite();
    icon->GetObject()->SetLive(true);
    return icon;
}

void APHorizontalScrollRectSnap::RefreshIndicator() {
    RectTransform* holder = IndicatorParent();
    if (_itemIndicatorAlign == ITEM_INDICATOR_ALIGN::DISABLE) {
        holder->GetObject()->SetLive(false);
        return;
    }
    // With every icon freed first, GetIcon hands them out from the front of the list again, so
    // icon i stands for item i, as UpdateIndicator assumes. Icons left over stay hidden.
    for (auto& i : _icons)
        if (i) i->GetObject()->SetLive(false);
    if (_items.empty()) return;
    ui::Image* first = GetIcon();
    Vec2 size = RectTransform::Of(first->GetObject())->size();
    const float w = size.x, h = size.y;
    // A larger _indicatorOffset moves the icons outward at either edge. With h 20 and an offset of
    // 5, the holder sits 5 inside the edge, and with an offset of 10 right on it.
    if (_itemIndicatorAlign == ITEM_INDICATOR_ALIGN::TOP) {
        holder->SetAnchors({0.5f, 1}, {0.5f, 1});
        holder->SetAnchorOffset({0, -(h * 0.5f - _indicatorOffset)});
    } else {
        holder->SetAnchors({0.5f, 0}, {0.5f, 0});
        holder->SetAnchorOffset({0, h * 0.5f - _indicatorOffset});
    }
    const int count = static_cast<int>(_items.size());
    const float firstX = -w * (count - 1) * 0.5f;
    RectTransform::Of(first->GetObject())->SetAnchorOffset({firstX, 0});
    for (int i = 1; i < count; ++i)
        RectTransform::Of(GetIcon()->GetObject())
            ->SetAnchorOffset({firstX + (w + _indicatorInterval) * i, 0});
    UpdateIndicator();
}

void APHorizontalScrollRectSnap::UpdateIndicator() {
    for (std::size_t i = 0; i < _items.size() && i < _icons.size(); ++i)
        if (_icons[i]) _icons[i]->SetSprite(static_cast<int>(i) == lastIndex ? _activeIcon : _deactiveIcon);
}

}  // namespace Zozid
