#pragma once
// Turns a horizontal standard scroll view into pages that snap into place: a short fast swipe turns
// one page, a slow drag snaps to the nearest page; a row of dots shows the current page.
// The content's pages are its active children, laid out by a horizontal group whose side insets let
// the first and last page stand in the middle of the viewport.
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/media/Sprite.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventData.h"

namespace engine::ui {
class FitToContent;
class RowLayout;
class Image;
class RectTransform;
class ScrollView;
}  // namespace engine::ui

namespace Zozid {

class IScrollRectSnap {
public:
    virtual ~IScrollRectSnap() = default;
    virtual void OnChangeItem(int itemIndex, engine::ui::RectTransform* item) = 0;
    virtual void OnUpdateItem(int itemIndex, engine::ui::RectTransform* item) = 0;
};

using ChangeItemEvent = engine::ui::Event<int, engine::ui::RectTransform*>;

class APHorizontalScrollRectSnap : public engine::Component,
                                   public engine::ui::DragStartReceiver,
                                   public engine::ui::DragReceiver,
                                   public engine::ui::DragEndReceiver {
public:
    enum class ITEM_INDICATOR_ALIGN { DISABLE = 0, TOP = 1, BOTTOM = 2 };

    // --- settings
    // The object whose IScrollRectSnap component listens; a different one is looked up afresh.
    engine::SceneObject* EventListener() const { return _eventListener.Get(); }
    void SetEventListener(engine::SceneObject* listener);
    // The current page's dot and the other dots (shown from the next marking of the dots).
    const engine::SpritePtr& ActiveIcon() const { return _activeIcon; }
    void SetActiveIcon(engine::SpritePtr icon) { _activeIcon = std::move(icon); }
    const engine::SpritePtr& DeactiveIcon() const { return _deactiveIcon; }
    void SetDeactiveIcon(engine::SpritePtr icon) { _deactiveIcon = std::move(icon); }
    // The gap between pages equals the side inset (from the next Refresh).
    bool UseScreenSpacing() const { return _useScreenSpacing; }
    void SetUseScreenSpacing(bool v) { _useScreenSpacing = v; }
    // The share of the remaining distance a snap covers each frame.
    float SnapSpeed() const { return _snapSpeed; }
    void SetSnapSpeed(float v) { _snapSpeed = v; }
    // A short fast drag turns one page; off, every drag snaps to the closest page.
    bool UseSwipeBySpeed() const { return _useSwipeBySpeed; }
    void SetUseSwipeBySpeed(bool v) { _useSwipeBySpeed = v; }
    // The longest drag, in seconds, that counts as a swipe.
    float SwipeThresholdTime() const { return _swipeThresholdTime; }
    void SetSwipeThresholdTime(float v) { _swipeThresholdTime = v; }
    // The least swipe speed, in pager widths per second.
    float SwipeSensitivity() const { return _swipeSensitivity; }
    void SetSwipeSensitivity(float v) { _swipeSensitivity = v; }

    ITEM_INDICATOR_ALIGN ItemIndicatorAlign() const { return _itemIndicatorAlign; }
    void SetItemIndicatorAlign(ITEM_INDICATOR_ALIGN a);
    float IndicatorInterval() const { return _indicatorInterval; }
    void SetIndicatorInterval(float v);
    float IndicatorOffset() const { return _indicatorOffset; }
    void SetIndicatorOffset(float v);

    engine::ui::ScrollView* SR() const;
    engine::ui::RowLayout* HLG() const;
    engine::ui::FitToContent* CSF() const;
    engine::ui::RectTransform* RT() const;
    IScrollRectSnap* Listener() const;
    engine::ui::RectTransform* IndicatorParent();
    ChangeItemEvent& OnChangeItem() { return _onChangeItem; }

    engine::ui::RectTransform* TargetItem() const { return _targetItem.Get(); }
    void SetTargetItem(engine::ui::RectTransform* item);
    int LastIndex() const { return lastIndex; }
    const std::vector<engine::Handle<engine::ui::RectTransform>>& Items() const { return _items; }

    // Collects the pages and sets the layout up (also once by itself after the first frame).
    void Refresh();
    void Prev(bool immediately = false);
    void Next(bool immediately = false);
    void Move(int index, bool immediately = false);
    void MoveImmediately(engine::ui::RectTransform* target);
    engine::ui::RectTransform* GetClosestItem() const;
    void RefreshIndicator();
    void UpdateIndicator();
    engine::ui::Image* GetIcon();

    void OnBeginDrag(engine::ui::PointerInfo& e) override;
    void OnDrag(engine::ui::PointerInfo& e) override;
    void OnEndDrag(engine::ui::PointerInfo& e) override;
    void Start() override;
    void Update() override;

private:
    engine::Routine RefreshAtEndOfFirstFrame();
    int IndexOf(const engine::ui::RectTransform* item) const;
    float FirstX() const;
    float ViewWidth() const;

    engine::Handle<engine::SceneObject> _eventListener;
    engine::SpritePtr _activeIcon, _deactiveIcon;
    bool _useScreenSpacing = false;
    float _snapSpeed = 0.5f;
    bool _useSwipeBySpeed = true;
    float _swipeThresholdTime = 0.2f;
    float _swipeSensitivity = 0.3f;
    ITEM_INDICATOR_ALIGN _itemIndicatorAlign = ITEM_INDICATOR_ALIGN::DISABLE;
    float _indicatorInterval = 0;
    float _indicatorOffset = 0;
    mutable engine::Handle<engine::ui::ScrollView> _sr;
    mutable engine::Handle<engine::ui::RowLayout> _hlg;
    mutable engine::Handle<engine::ui::FitToContent> _csf;
    mutable engine::Handle<engine::Component> _listenerComponent;
    mutable IScrollRectSnap* _listener = nullptr;
    engine::Handle<engine::ui::RectTransform> _targetItem;
    engine::Handle<engine::ui::RectTransform> _indicatorParent;
    ChangeItemEvent _onChangeItem;
    int lastIndex = 0;
    bool _dragging = false;
    float _beginTime = 0;
    float _beginPosX = 0;
    std::vector<engine::Handle<engine::ui::RectTransform>> _items;
    std::vector<engine::Handle<engine::ui::Image>> _icons;
};

}  // namespace Zozid
