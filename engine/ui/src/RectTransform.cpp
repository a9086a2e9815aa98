#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/media/Camera.h"
#include "ComponentKinds.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace detail {

struct RectAccess {
    static ComponentKinds& Kinds(const RectTransform* rt) {
        if (!rt->kinds_) rt->kinds_ = std::make_unique<ComponentKinds>();
        return *rt->kinds_;
    }
    static void RefreshBelowFresh(const RectTransform* rt) { rt->RefreshBelowFresh(); }
};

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
        if (!o->ActiveInHierarchy()) return;
        if (auto* rt = RectOf(o)) RectAccess::RefreshBelowFresh(rt);
    });
}

}  // namespace detail

namespace {
constexpr float kEps = 1e-4f;
bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }
bool SameRect(const Rect& a, const Rect& b) {
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps && std::fabs(a.width - b.width) < kEps &&
           std::fabs(a.height - b.height) < kEps;
}
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

// ---------------------------------------------------------------- UIBehaviour

RectTransform* UIBehaviour::rectTransform() const {
    if (auto* r = rect_.Get()) return r;
    if (!GetObject()) return nullptr;
    auto* r = GetObject()->GetComponent<RectTransform>();
    rect_ = Handle<RectTransform>(r);
    return r;
}

Canvas* UIBehaviour::GetCanvas() const {
    for (SceneObject* o = GetObject(); o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>())
            if (c->IsEnabled()) return c;
    return nullptr;
}

SceneObject* CreateUIObject(std::string name, SceneObject* parent) {
    SceneObject* obj = SceneObject::Create(std::move(name), parent);
    if (!obj) return nullptr;
    obj->SetLayer(kUILayer);
    obj->AddComponent<RectTransform>();
    return obj;
}

// ---------------------------------------------------------------- RectTransform

RectTransform::~RectTransform() = default;

RectTransform* RectTransform::Of(SceneObject* obj) {
    if (!obj) return nullptr;
    if (auto* r = detail::RectOf(obj)) return r;
    return obj->AddComponent<RectTransform>();
}

void RectTransform::Awake() { Apply(false); }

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

RectTransform::Placement RectTransform::Compute(RectTransform* parentRect) const {
    Rect pr{};
    if (auto* p = parentRect) {
        p->Refresh();
        pr = p->rect_;
    }
    Vec2 pmin{pr.x, pr.y}, psize{pr.width, pr.height};
    Vec2 amin = pmin + Mul(anchorMin_, psize);
    Vec2 amax = pmin + Mul(anchorMax_, psize);
    Vec2 size = (amax - amin) + sizeDelta_;
    Placement out;
    out.ref = amin + Mul(amax - amin, pivot_);
    out.rect = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    return out;
}

void RectTransform::SyncAnchoredFromLocal() const {
    SceneObject* o = GetObject();
    if (!o) return;
    Vec2 lp = o->LocalPosition().xy();
    if (placed_ && !Near(lp, lastLocal_)) {
        // Someone moved the object directly (a tween, a world move): the anchored position follows.
        anchored_ = lp - ref_;
        lastLocal_ = lp;
    }
}

void RectTransform::Apply(bool notify) const {
    SceneObject* o = GetObject();
    if (!o) return;
    const SceneObject* parent = o->Parent();
    RectTransform* prt = ParentRect();
    Placement p = Compute(prt);
    Vec2 lp = o->LocalPosition().xy();
    if (placed_ && !Near(lp, lastLocal_)) {
        // Moved directly (a tween, a world move, a re-parent that kept the world position): the
        // anchored position follows. A re-parent that kept the local position keeps the layout.
        anchored_ = lp - (parent != parentSeen_ ? p.ref : ref_);
    }
    Rect old = rect_;
    bool wasPlaced = placed_;
    ref_ = p.ref;
    rect_ = p.rect;
    parentSeen_ = parent;
    if (parentRect_.Get() != prt) parentRect_ = Handle<RectTransform>(prt);
    parentVersion_ = prt ? prt->version_ : 0;
    placed_ = true;
    Vec2 want = ref_ + anchored_;
    if (!Near(lp, want)) o->SetLocalPosition({want.x, want.y, o->LocalPosition().z});
    lastLocal_ = want;
    if (!SameRect(old, rect_) || !wasPlaced) {
        ++version_;
        if (notify) {
            auto* self = const_cast<RectTransform*>(this);
            Handle<RectTransform> alive(self);
            // A copy: a hook may add or remove components.
            std::vector<Handle<UIBehaviour>> hooked;
            detail::ComponentKinds& kinds = detail::RectAccess::Kinds(this);
            if (!kinds.Matches(o)) kinds.Sort(o);
            for (auto& k : kinds.All())
                if (k.behaviour) hooked.emplace_back(k.behaviour);
            for (auto& h : hooked) {
                if (!alive) return;
                UIBehaviour* c = h.Get();
                if (c && c->IsActive()) Engine::Guard("OnRectTransformDimensionsChange", c, [c] { c->OnRectTransformDimensionsChange(); });
            }
            if (alive) self->onSizeChanged_.Invoke();
        }
        NotifyChildren();
    }
}

void RectTransform::NotifyChildren() const {
    SceneObject* o = GetObject();
    for (int i = 0; i < o->ChildCount(); ++i)
        if (auto* c = detail::RectOf(o->GetChild(i))) c->Apply(true);
}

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

void RectTransform::RefreshBelowFresh() const {
    const SceneObject* o = GetObject();
    if (!o) return;
    const SceneObject* p = o->Parent();
    const RectTransform* pr = CachedParentRect();
    if (placed_ && p == parentSeen_ && (!p || (pr && pr->version_ == parentVersion_)))
        SyncAnchoredFromLocal();
    else
        Refresh();
}

void RectTransform::Refresh() const {
    SceneObject* o = GetObject();
    if (!o) return;
    if (Placed()) {
        SyncAnchoredFromLocal();
        return;
    }
    RectTransform* prt = ParentRect();
    if (prt) prt->Refresh();
    if (!placed_ || o->Parent() != parentSeen_ || (prt ? prt->version_ : 0) != parentVersion_)
        Apply(true);
    else
        SyncAnchoredFromLocal();
}

Vec2 RectTransform::anchoredPosition() const {
    Refresh();
    return anchored_;
}

// After Refresh the rectangle is placed against its parent, so an unchanged value has nothing
// to recompute.
void RectTransform::SetAnchorMin(Vec2 v) {
    Refresh();
    if (v == anchorMin_) return;
    anchorMin_ = v;
    Apply();
}
void RectTransform::SetAnchorMax(Vec2 v) {
    Refresh();
    if (v == anchorMax_) return;
    anchorMax_ = v;
    Apply();
}
void RectTransform::SetAnchors(Vec2 mn, Vec2 mx) {
    Refresh();
    if (mn == anchorMin_ && mx == anchorMax_) return;
    anchorMin_ = mn;
    anchorMax_ = mx;
    Apply();
}
void RectTransform::SetPivot(Vec2 v) {
    Refresh();
    if (v == pivot_) return;
    pivot_ = v;
    Apply();
}
void RectTransform::SetSizeDelta(Vec2 v) {
    Refresh();
    if (v == sizeDelta_) return;
    sizeDelta_ = v;
    Apply();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    Refresh();
    if (v == anchored_) return;
    anchored_ = v;
    Apply();
}
void RectTransform::SetLayoutPlacement(Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta, Vec2 anchored) {
    Refresh();
    if (anchorMin == anchorMin_ && anchorMax == anchorMax_ && sizeDelta == sizeDelta_ && anchored == anchored_) return;
    anchorMin_ = anchorMin;
    anchorMax_ = anchorMax;
    sizeDelta_ = sizeDelta;
    anchored_ = anchored;
    Apply();
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - Mul(sizeDelta_, pivot_); }
Vec2 RectTransform::offsetMax() const { return anchoredPosition() + Mul(sizeDelta_, Vec2{1, 1} - pivot_); }

void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchored_ += Mul(offset, Vec2{1, 1} - pivot_);
    Apply();
}
void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchored_ += Mul(offset, pivot_);
    Apply();
}

void RectTransform::Stretch(Vec2 insetMin, Vec2 insetMax) {
    Refresh();
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = -(insetMin + insetMax);
    anchored_ = Mul(insetMin, Vec2{1, 1} - pivot_) - Mul(insetMax, pivot_);
    Apply();
}

Rect RectTransform::rect() const {
    Refresh();
    return rect_;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Refresh();
    int a = static_cast<int>(axis);
    Vec2 psize{};
    if (auto* p = ParentRect()) psize = p->size();
    float span = a == 0 ? (anchorMax_.x - anchorMin_.x) * psize.x : (anchorMax_.y - anchorMin_.y) * psize.y;
    if (a == 0)
        sizeDelta_.x = size - span;
    else
        sizeDelta_.y = size - span;
    Apply();
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    Refresh();
    int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
    bool end = edge == RectEdge::Top || edge == RectEdge::Right;
    float anchorValue = end ? 1.0f : 0.0f;
    if (axis == 0) {
        anchorMin_.x = anchorMax_.x = anchorValue;
        sizeDelta_.x = size;
        anchored_.x = end ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
    } else {
        anchorMin_.y = anchorMax_.y = anchorValue;
        sizeDelta_.y = size;
        anchored_.y = end ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
    }
    Apply();
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vec3{r.x, r.y, 0}, Vec3{r.x, r.yMax(), 0}, Vec3{r.xMax(), r.yMax(), 0}, Vec3{r.xMax(), r.y, 0}};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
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

Rect RectTransform::ScreenRect() const {
    Canvas* canvas = GetCanvas();
    if (!canvas) return {};
    Affine toScreen = canvas->WorldToScreen();
    auto c = GetWorldCorners();
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (auto& p : c) {
        Vec2 s = toScreen.Apply(p.xy());
        mn = {std::min(mn.x, s.x), std::min(mn.y, s.y)};
        mx = {std::max(mx.x, s.x), std::max(mx.y, s.y)};
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screenPoint, const Camera* camera, Vec2& local) const {
    SceneObject* o = GetObject();
    if (!o) return false;
    Refresh();
    Vec2 world = screenPoint;
    if (camera) world = camera->ScreenToWorldPoint(Vec3{screenPoint.x, screenPoint.y, 0}).xy();
    Affine m = o->WorldMatrix();
    float det = m.a * m.d - m.b * m.c;
    float span = (std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d)) * 0.5f;
    if (std::fabs(det) < 1e-6f * span * span) return false;  // edge-on: no point of its plane is under the pointer
    local = m.Inverse().Apply(world);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint, const Camera* camera) const {
    Vec2 local;
    if (!ScreenPointToLocalPoint(screenPoint, camera, local)) return false;
    return rect().Contains(local);
}

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vec3 world) {
    if (!camera) return world.xy();
    return camera->WorldToScreenPoint(world).xy();
}

}  // namespace engine::ui
