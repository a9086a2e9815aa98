/*
 * Places each element's rectangle from its parent's rectangle, its anchors, extra size and pivot,
 * and writes the result to the object's local position. Apply does the computing and pushes
 * changes down to the children; Refresh, called before values are read or set, checks whether that
 * is needed at all. The check rests on version numbers: each rectangle counts its changes, and a
 * child remembers the parent version it was placed against. When something else moves the object,
 * the difference from the last written position is taken over into the anchor offset.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "ComponentKinds.h"
#include "engine/Engine.h"
#include "engine/media/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace detail {

struct RectAccess {
    // The sorted component list is made on first use, so elements that are never asked for it
    // carry an empty pointer.
    static ComponentKinds& Kinds(const RectTransform* rt) {
        if (!rt->kinds_) rt->kinds_ = std::make_unique<ComponentKinds>();
        return *rt->kinds_;
    }
    static void RefreshBelowFresh(const RectTransform* rt) { rt->RefreshBelowFresh(); }
};

// The result refers to the list kept in the RectTransform or, for an object without one, to
// scratch, which must then outlive the result. The list is sorted again only when it no longer
// matches the object.
const ComponentKinds& KindsOf(const SceneObject* o, ComponentKinds& scratch) {
    ComponentKinds* k = &scratch;
    if (RectTransform* rt = RectOf(o)) k = &RectAccess::Kinds(rt);
    if (!k->Matches(o)) k->Sort(o);
    return *k;
}

void RefreshTree(SceneObject* root) {
    // Depth first: every parent is fresh when its children are looked at, so each element only
    // compares itself with its parent.
    root->ForEachInTree([](SceneObject* o) {
        if (!o->IsLive()) return;
        if (auto* rt = RectOf(o)) RectAccess::RefreshBelowFresh(rt);
    });
}

}  // namespace detail

namespace {
// Differences below this count as no move and no resize, so rounding in the float sums doesn't set
// off child updates or get mistaken for a direct move.
constexpr float kEps = 1e-4f;
bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }
bool SameRect(const Rect& a, const Rect& b) {
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps &&
           std::fabs(a.width - b.width) < kEps && std::fabs(a.height - b.height) < kEps;
}
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

// ---------------------------------------------------------------- UiComponent

RectTransform* UiComponent::rectTransform() const {
    // While the handle gives nothing the lookup is repeated, so a RectTransform attached later is
    // still found.
    if (auto* r = rect_.Get()) return r;
    if (!GetObject()) return nullptr;
    auto* r = GetObject()->Attached<RectTransform>();
    rect_ = Handle<RectTransform>(r);
    return r;
}

// Walks up from the own object to the nearest enabled canvas; disabled ones are passed over. Null
// when there is none.
Canvas* UiComponent::GetCanvas() const {
    for (SceneObject* o = GetObject(); o; o = o->Parent())
        if (auto* c = o->Attached<Canvas>())
            if (c->IsEnabled()) return c;
    return nullptr;
}

SceneObject* CreateElement(std::string name, SceneObject* parent) {
    SceneObject* obj = SceneObject::Create(std::move(name), parent);
    if (!obj) return nullptr;
    obj->SetLayer(kUILayer);
    obj->Attach<RectTransform>();
    return obj;
}

// ---------------------------------------------------------------- RectTransform

RectTransform::~RectTransform() = default;

// Attaches a RectTransform when the object has none, so this call can change the object.
RectTransform* RectTransform::Of(SceneObject* obj) {
    if (!obj) return nullptr;
    if (auto* r = detail::RectOf(obj)) return r;
    return obj->Attach<RectTransform>();
}

// False keeps the element's own resize hooks and event quiet during creation; children whose
// rectangles change are still notified.
void RectTransform::OnCreate() { Apply(false); }

// The cached handle counts only while the object still has the parent seen by the last Apply;
// after a re-parent ParentRect looks the new one up.
RectTransform* RectTransform::CachedParentRect() const {
    SceneObject* o = GetObject();
    return o && o->Parent() == parentSeen_ ? parentRect_.Get() : nullptr;
}

RectTransform* RectTransform::ParentRect() const {
    if (auto* r = CachedParentRect()) return r;
    SceneObject* o = GetObject();
    SceneObject* p = o ? o->Parent() : nullptr;
    return p ? detail::RectOf(p) : nullptr;
}

// The rectangle is in the element's own space with the pivot at the origin, and ref is the point
// in the parent's space from which the anchor offset is measured. Example on x: a parent from -100
// to 100, anchors 0 and 1, extra size -20 and pivot 0.5 give size 180, ref 0 and a rectangle
// starting at -90. Without a parent rectangle the anchors add nothing and the size is the extra
// size alone.
RectTransform::Placement RectTransform::Compute(RectTransform* parentRect) const {
    Rect pr{};
    if (auto* p = parentRect) {
        p->Refresh();
        pr = p->rect_;
    }
    Vec2 pmin{pr.x, pr.y}, psize{pr.width, pr.height};
    Vec2 amin = pmin + Mul(anchorLow_, psize);
    Vec2 amax = pmin + Mul(anchorHigh_, psize);
    Vec2 size = (amax - amin) + extraSize_;
    Placement out;
    out.ref = amin + Mul(amax - amin, pivot_);
    out.rect = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    return out;
}

// Needs a ref_ that is still valid, so it is used when the placement itself is up to date.
// Example: with ref 0 and last position 10, an object found at 25 gets an anchor offset of 25.
void RectTransform::SyncAnchorOffsetFromLocal() const {
    SceneObject* o = GetObject();
    if (!o) return;
    Vec2 lp = o->LocalPosition().xy();
    if (placed_ && !Near(lp, lastLocal_)) {
        // Someone moved the object directly (a tween, a world move): the anchor offset follows.
        anchored_ = lp - ref_;
        lastLocal_ = lp;
    }
}

// Recomputes without asking whether it is needed. With notify set, a changed rectangle also runs
// the resize hooks and the size event of this element.
void RectTransform::Apply(bool notify) const {
    SceneObject* o = GetObject();
    if (!o) return;
    const SceneObject* parent = o->Parent();
    RectTransform* prt = ParentRect();
    Placement p = Compute(prt);
    Vec2 lp = o->LocalPosition().xy();
    if (placed_ && !Near(lp, lastLocal_)) {
        // Moved directly (a tween, a world move, a re-parent that kept the world position): the
        // anchor offset follows. A re-parent that kept the local position keeps the layout.
        anchored_ = lp - (parent != parentSeen_ ? p.ref : ref_);
    }
    Rect old = rect_;
    bool wasPlaced = placed_;
    // The new placement is stored before any hook or child runs: they call Refresh on this
    // rectangle and must find it already placed, or they would start another Apply.
    ref_ = p.ref;
    rect_ = p.rect;
    parentSeen_ = parent;
    if (parentRect_.Get() != prt) parentRect_ = Handle<RectTransform>(prt);
    parentVersion_ = prt ? prt->version_ : 0;
    placed_ = true;
    Vec2 want = ref_ + anchored_;
    if (!Near(lp, want)) o->SetLocalPosition({want.x, want.y, o->LocalPosition().z});
    // Later direct moves are recognized by comparing with this value, so it has to follow each
    // placement.
    lastLocal_ = want;
    // A mere move leaves the version alone: children are placed against rect_, which is relative
    // to the pivot and doesn't change when the element is shifted.
    if (!SameRect(old, rect_) || !wasPlaced) {
        ++version_;
        if (notify) {
            auto* self = const_cast<RectTransform*>(this);
            // A hook may destroy this element, so the handle is tested before the next hook and
            // before the event.
            Handle<RectTransform> alive(self);
            // A copy: a hook may add or remove components.
            std::vector<Handle<UiComponent>> hooked;
            detail::ComponentKinds& kinds = detail::RectAccess::Kinds(this);
            if (!kinds.Matches(o)) kinds.Sort(o);
            for (auto& k : kinds.All())
                if (k.behaviour) hooked.emplace_back(k.behaviour);
            for (auto& h : hooked) {
                if (!alive) return;
                UiComponent* c = h.Get();
                if (c && c->IsActive()) Engine::Guard("OnRectResized", c, [c] { c->OnRectResized(); });
            }
            if (alive) self->onSizeChanged_.Invoke();
        }
        NotifyChildren();
    }
}

// Reaches direct children; each goes further down by itself if its own rectangle changed. A child
// without a RectTransform ends the descent on its branch.
void RectTransform::NotifyChildren() const {
    SceneObject* o = GetObject();
    for (int i = 0; i < o->ChildCount(); ++i)
        if (auto* c = detail::RectOf(o->GetChild(i))) c->Apply(true);
}

// True when each link up to the root has the same parent as at its last Apply and the parent
// version it recorded. A child that recorded version 3 under a parent now at 4 gives false. It
// changes nothing, so it serves as the quick test in Refresh.
bool RectTransform::Placed() const {
    for (const RectTransform* r = this;;) {
        const SceneObject* o = r->GetObject();
        if (!o || !r->placed_) return false;
        const SceneObject* p = o->Parent();
        if (p != r->parentSeen_) return false;
        if (!p) return true;
        const RectTransform* pr = r->parentRect_.Get();
        if (!pr || pr->version_ != r->parentVersion_) return false;  // no rect transform above: look again
        r = pr;
    }
}

// Compares with the parent alone instead of walking to the root, which is valid only if the parent
// was refreshed just before.
void RectTransform::RefreshBelowFresh() const {
    const SceneObject* o = GetObject();
    if (!o) return;
    const SceneObject* p = o->Parent();
    const RectTransform* pr = CachedParentRect();
    if (placed_ && p == parentSeen_ && (!p || (pr && pr->version_ == parentVersion_)))
        SyncAnchorOffsetFromLocal();
    else
        Refresh();
}

void RectTransform::Refresh() const {
    SceneObject* o = GetObject();
    if (!o) return;
    if (Placed()) {
        SyncAnchorOffsetFromLocal();
        return;
    }
    RectTransform* prt = ParentRect();
    // Refreshing the parent may already have placed this element through NotifyChildren, so the
    // comparison below comes after it and avoids a second Apply.
    if (prt) prt->Refresh();
    if (!placed_ || o->Parent() != parentSeen_ || (prt ? prt->version_ : 0) != parentVersion_)
        Apply(true);
    else
        SyncAnchorOffsetFromLocal();
}

Vec2 RectTransform::anchorOffset() const {
    // A direct move may not have been taken over yet, and the stored offset would then be old.
    Refresh();
    return anchored_;
}

// After Refresh the rectangle is placed against its parent, so an unchanged value has nothing
// to recompute.
void RectTransform::SetAnchorLow(Vec2 v) {
    Refresh();
    if (v == anchorLow_) return;
    anchorLow_ = v;
    Apply();
}
void RectTransform::SetAnchorHigh(Vec2 v) {
    Refresh();
    if (v == anchorHigh_) return;
    anchorHigh_ = v;
    Apply();
}
void RectTransform::SetAnchors(Vec2 mn, Vec2 mx) {
    Refresh();
    if (mn == anchorLow_ && mx == anchorHigh_) return;
    anchorLow_ = mn;
    anchorHigh_ = mx;
    Apply();
}
void RectTransform::SetPivot(Vec2 v) {
    Refresh();
    if (v == pivot_) return;
    pivot_ = v;
    Apply();
}
void RectTransform::SetExtraSize(Vec2 v) {
    Refresh();
    if (v == extraSize_) return;
    extraSize_ = v;
    Apply();
}
void RectTransform::SetAnchorOffset(Vec2 v) {
    // Has to come before the assignment: Apply would otherwise see a pending direct move and
    // overwrite the new offset with the one derived from it.
    Refresh();
    if (v == anchored_) return;
    anchored_ = v;
    Apply();
}
// Sets four values with one Apply, so hooks and children don't run for states in between.
void RectTransform::SetLayoutPlacement(Vec2 anchorLow, Vec2 anchorHigh, Vec2 extraSize, Vec2 anchored) {
    Refresh();
    if (anchorLow == anchorLow_ && anchorHigh == anchorHigh_ && extraSize == extraSize_ &&
        anchored == anchored_)
        return;
    anchorLow_ = anchorLow;
    anchorHigh_ = anchorHigh;
    extraSize_ = extraSize;
    anchored_ = anchored;
    Apply();
}

// The low corner relative to the low anchor, and below it the high corner relative to the high
// anchor. With extra size -20, pivot 0.5 and offset 0 they are 10 and -10, an inset of 10 on each
// side.
Vec2 RectTransform::cornerLow() const { return anchorOffset() - Mul(extraSize_, pivot_); }
Vec2 RectTransform::cornerHigh() const { return anchorOffset() + Mul(extraSize_, Vec2{1, 1} - pivot_); }

// Moves one corner and keeps the opposite one. Example with pivot 0.5: moving the low corner from
// 10 to 30 turns extra size -20 into -40 and offset 0 into 10, so the high corner stays at 10 - 20
// = -10.
void RectTransform::SetCornerLow(Vec2 v) {
    Vec2 offset = v - cornerLow();
    extraSize_ -= offset;
    anchored_ += Mul(offset, Vec2{1, 1} - pivot_);
    Apply();
}
void RectTransform::SetCornerHigh(Vec2 v) {
    Vec2 offset = v - cornerHigh();
    extraSize_ += offset;
    anchored_ += Mul(offset, pivot_);
    Apply();
}

// Fills the parent less the insets. Insets of 10 and 30 with pivot 0.5 give extra size -40 and
// offset 5 - 15 = -10, which puts the corners at 10 and -30.
void RectTransform::Stretch(Vec2 insetMin, Vec2 insetMax) {
    Refresh();
    anchorLow_ = {0, 0};
    anchorHigh_ = {1, 1};
    extraSize_ = -(insetMin + insetMax);
    anchored_ = Mul(insetMin, Vec2{1, 1} - pivot_) - Mul(insetMax, pivot_);
    Apply();
}

Rect RectTransform::rect() const {
    Refresh();
    return rect_;
}

// The anchors already supply part of the size, and the extra size makes up the rest: with a parent
// 200 wide, anchors 0 and 0.5 and a wanted width of 150, it becomes 50.
void RectTransform::SetSizeKeepAnchors(Axis axis, float size) {
    Refresh();
    int a = static_cast<int>(axis);
    Vec2 psize{};
    if (auto* p = ParentRect()) psize = p->size();
    float span = a == 0 ? (anchorHigh_.x - anchorLow_.x) * psize.x : (anchorHigh_.y - anchorLow_.y) * psize.y;
    if (a == 0)
        extraSize_.x = size - span;
    else
        extraSize_.y = size - span;
    Apply();
}

// Both anchors of one axis go to the chosen edge; the other axis keeps its values. Example: Right,
// inset 10, size 100 and pivot 0.5 give offset -60, so the element's right edge lies at -60 + 50 =
// -10 from the parent's.
void RectTransform::PlaceFromParentEdge(RectEdge edge, float inset, float size) {
    Refresh();
    int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
    bool end = edge == RectEdge::Top || edge == RectEdge::Right;
    float anchorValue = end ? 1.0f : 0.0f;
    if (axis == 0) {
        anchorLow_.x = anchorHigh_.x = anchorValue;
        extraSize_.x = size;
        anchored_.x = end ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
    } else {
        anchorLow_.y = anchorHigh_.y = anchorValue;
        extraSize_.y = size;
        anchored_.y = end ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
    }
    Apply();
}

// The order is min corner, then max y, then the max corner, then max x with min y, so neighbours
// in the array share an edge.
std::array<Vec3, 4> RectTransform::LocalCorners() const {
    Rect r = rect();
    return {Vec3{r.x, r.y, 0}, Vec3{r.x, r.yMax(), 0}, Vec3{r.xMax(), r.yMax(), 0}, Vec3{r.xMax(), r.y, 0}};
}

// Without an object the local corners come back untransformed. The corners all take the object's
// own z.
std::array<Vec3, 4> RectTransform::WorldCorners() const {
    auto c = LocalCorners();
    SceneObject* o = GetObject();
    if (!o) return c;
    Affine m = o->WorldMatrix();
    float z = o->Position().z;
    for (auto& p : c) {
        Vec2 w = m.Apply(p.xy());
        p = {w.x, w.y, z};
    }
    return c;
}

// The upright box around the four screen corners, so a rotated element gives a box larger than
// itself. Empty when no enabled canvas is found.
Rect RectTransform::ScreenRect() const {
    Canvas* canvas = GetCanvas();
    if (!canvas) return {};
    Affine toScreen = canvas->WorldToScreen();
    auto c = WorldCorners();
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (auto& p : c) {
        Vec2 s = toScreen.Apply(p.xy());
        mn = {std::min(mn.x, s.x), std::min(mn.y, s.y)};
        mx = {std::max(mx.x, s.x), std::max(mx.y, s.y)};
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

// Without a camera the screen point is taken as a world point already. On false, local is left as
// it was.
bool RectTransform::ScreenPointToLocalPoint(Vec2 screenPoint, const Camera* camera, Vec2& local) const {
    SceneObject* o = GetObject();
    if (!o) return false;
    Refresh();
    Vec2 world = screenPoint;
    if (camera) world = camera->WorldFromScreen(Vec3{screenPoint.x, screenPoint.y, 0}).xy();
    Affine m = o->WorldMatrix();
    float det = m.a * m.d - m.b * m.c;
    float span = (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d)) * 0.5f;
    // The limit grows with the square of the scale, so small elements aren't rejected: a uniform
    // scale of 0.01 has determinant 1e-4 against a limit of 1e-10. With x scale 0 and y scale 1
    // the determinant is 0 and the point is refused.
    if (std::fabs(det) < 1e-6f * span * span)
        return false;  // edge-on: no point of its plane is under the pointer
    local = m.Inverse().Apply(world);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint, const Camera* camera) const {
    Vec2 local;
    if (!ScreenPointToLocalPoint(screenPoint, camera, local)) return false;
    return rect().Contains(local);
}

Vec2 UiRectMath::ScreenFromWorld(const Camera* camera, Vec3 world) {
    if (!camera) return world.xy();
    return camera->ScreenFromWorld(world).xy();
}

}  // namespace engine::ui
