/*
 * Measures the children of a group and places them in a row, a column or a grid. The horizontal
 * measuring step also collects the participating children, and the later steps reuse that list, so
 * it has to come first. Measuring stores minimum, preferred and flexible totals per axis; placing
 * a line compares them with the size actually received to shrink, align or stretch the children.
 * Positions are worked out as distances from the top-left corner and turned into anchors and
 * offsets at the end. FitToContent works the other way and sizes its own rect from its measured
 * content.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ComponentKinds.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void Set(Vec2& v, int axis, float f) { (axis == 0 ? v.x : v.y) = f; }
}  // namespace

// ---------------------------------------------------------------- LayoutGroup

void LayoutGroup::OnActivate() {
    if (auto* ui = UiSystem::Get()) ui->AddLayoutGroup(this);
    SetDirty();
}

void LayoutGroup::OnDeactivate() { SetDirty(); }

void LayoutGroup::SetDirty() {
    if (!GetObject() || !GetObject()->IsLive()) return;
    LayoutPass::QueueRelayout(rectTransform());
}

// Keeps the scene's child order, which is also the order in which lines and grids are filled.
std::vector<SceneObject*> LayoutGroup::CurrentChildren() const {
    std::vector<SceneObject*> out;
    SceneObject* o = GetObject();
    for (int i = 0; i < o->ChildCount(); ++i) {
        SceneObject* c = o->GetChild(i);
        if (LayoutQuery::TakesPartInLayout(c)) out.push_back(c);
    }
    return out;
}

// Finds children that were added, removed, reordered or switched in or out of layout by comparing
// instance ids with those of the last layout.
void LayoutGroup::CheckChildren() {
    if (!IsActive()) return;
    // Compared in place: this runs for every group every frame.
    SceneObject* o = GetObject();
    std::size_t n = 0;
    bool same = true;
    for (int i = 0; i < o->ChildCount() && same; ++i) {
        SceneObject* c = o->GetChild(i);
        if (!LayoutQuery::TakesPartInLayout(c)) continue;
        // With ids {7, 9} stored and children 7, 9, 4, the third child has n = 2, past the end, so
        // the lists differ.
        same = n < childSignature_.size() && childSignature_[n] == c->InstanceId();
        ++n;
    }
    // The length test catches children missing at the end: {7, 9} stored against only 7 matches
    // all the way, but n is 1.
    if (same && n == childSignature_.size()) return;
    // The new ids are stored at once, so the same change does not queue another layout on the next
    // check.
    childSignature_.clear();
    for (auto* c : CurrentChildren()) childSignature_.push_back(c->InstanceId());
    SetDirty();
}

// Rebuilds the child list for the whole layout. The signature is renewed with it, so CheckChildren
// does not report changes this layout has already taken in. RectOf cannot be null here, because
// TakesPartInLayout rejects children without a rect.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    rectChildren_.clear();
    childSignature_.clear();
    for (auto* c : CurrentChildren()) {
        rectChildren_.push_back(detail::RectOf(c));
        childSignature_.push_back(c->InstanceId());
    }
}

void LayoutGroup::StoreAxisSizes(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

// Reads the alignment as a cell in a 3 by 3 table, row by row, giving 0, 0.5 or 1 per axis. Value
// 5 gives 5 % 3 = 2, so 1 across, and 5 / 3 = 1, so 0.5 down.
float LayoutGroup::AlignFraction(int axis) const {
    int a = static_cast<int>(childAlignment_);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Returns where content starts, leading padding included, so callers pass the space without
// padding. With 200 available, padding 10 on both sides, content 100 and centre alignment, the
// surplus is 80 and the start is 10 + 40 = 50. Content that is too large gives a negative surplus
// and moves the start back.
float LayoutGroup::LeadingOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
    float available = Get(rectTransform()->size(), axis);
    float surplus = available - required;
    return (axis == 0 ? padding_.left : padding_.top) + surplus * AlignFraction(axis);
}

// Moves the child but leaves its extent on this axis as it is.
void LayoutGroup::PlaceChildOnAxis(RectTransform* child, int axis, float pos) {
    if (!child) return;
    PlaceChildOnAxis(child, axis, pos, Get(child->extraSize(), axis));
}

void LayoutGroup::PlaceChildOnAxis(RectTransform* child, int axis, float pos, float size) {
    if (!child) return;
    // Pinned to the parent's top-left corner; x grows right, y grows down from the top.
    Vec2 amin = child->anchorLow(), amax = child->anchorHigh();
    // Only the given axis is overwritten; the other keeps its anchors, size and offset, since the
    // two axes are placed in separate steps.
    Set(amin, axis, axis == 0 ? 0.0f : 1.0f);
    Set(amax, axis, axis == 0 ? 0.0f : 1.0f);
    Vec2 sd = child->extraSize();
    Set(sd, axis, size);
    Vec2 ap = child->anchorOffset();
    float pivot = Get(child->pivot(), axis);
    // The offset locates the pivot, not the edge. With pos 10, size 40 and pivot 0.25, x is 10 +
    // 10 = 20, while y is -10 - 30 = -40, because the pivot is measured from the bottom and the
    // anchor sits at the top.
    Set(ap, axis, axis == 0 ? pos + size * pivot : -pos - size * (1 - pivot));
    child->SetLayoutPlacement(amin, amax, sd, ap);
}

// ---------------------------------------------------------------- horizontal and vertical

void LineLayout::GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                               float& preferred, float& flexible) const {
    // A child whose size is not controlled reports its current size as both min and preferred, so
    // no squeezing is computed for it.
    if (!controlSize) {
        min = Get(child->extraSize(), axis);
        preferred = min;
        flexible = 0;
    } else {
        detail::LayoutSizes(child, axis, min, preferred, flexible);
    }
    // Gives children without a flexible size an equal share. An uncontrolled child then gets a
    // larger cell but keeps its own size within it.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void LineLayout::MeasureOnAxis(int axis, bool isVertical) {
    float combinedPadding = axis == 0 ? padding_.horizontal() : padding_.vertical();
    bool controlSize = axis == 0 ? sizeChildWidth : sizeChildHeight;
    bool useScale = axis == 0 ? useChildScaleX : useChildScaleY;
    bool forceExpand = axis == 0 ? stretchChildWidth : stretchChildHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when the axis runs across the line: height for a row, width for a column.
    bool alongOtherAxis = isVertical ^ (axis == 1);
    int n = static_cast<int>(rectChildren_.size());
    for (int i = 0; i < n; ++i) {
        RectTransform* child = rectChildren_[i];
        float mn, pref, flex;
        GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
        if (useScale) {
            Vec3 s = child->GetObject()->LocalScale();
            float sc = axis == 0 ? s.x : s.y;
            mn *= sc;
            pref *= sc;
            flex *= sc;
        }
        // Across the line the largest child decides; along it the children add up.
        if (alongOtherAxis) {
            totalMin = std::max(mn + combinedPadding, totalMin);
            totalPreferred = std::max(pref + combinedPadding, totalPreferred);
            totalFlexible = std::max(flex, totalFlexible);
        } else {
            totalMin += mn + spacing_;
            totalPreferred += pref + spacing_;
            totalFlexible += flex;
        }
    }
    // Each child added one spacing, but n children have n - 1 gaps. Three children of 50 with
    // spacing 10 and padding 20 give 20 + 180 - 10 = 190. An empty group stays at its padding.
    if (!alongOtherAxis && n > 0) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    StoreAxisSizes(totalMin, totalPreferred, totalFlexible, axis);
}

void LineLayout::PlaceChildrenOnAxis(int axis, bool isVertical) {
    float size = Get(rectTransform()->size(), axis);
    bool controlSize = axis == 0 ? sizeChildWidth : sizeChildHeight;
    bool useScale = axis == 0 ? useChildScaleX : useChildScaleY;
    bool forceExpand = axis == 0 ? stretchChildWidth : stretchChildHeight;
    float alignment = AlignFraction(axis);
    bool alongOtherAxis = isVertical ^ (axis == 1);
    int n = static_cast<int>(rectChildren_.size());
    auto scaleOf = [&](RectTransform* c) {
        if (!useScale) return 1.0f;
        Vec3 s = c->GetObject()->LocalScale();
        return axis == 0 ? s.x : s.y;
    };
    if (alongOtherAxis) {
        float innerSize = size - (axis == 0 ? padding_.horizontal() : padding_.vertical());
        for (int i = 0; i < n; ++i) {
            RectTransform* child = rectChildren_[i];
            float mn, pref, flex;
            GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
            float sc = scaleOf(child);
            // A child fills the inner size but stays between its min and preferred, or may go
            // beyond preferred if flexible. With inner size 100, min 20 and preferred 60 it gets
            // 60, or 100 when flexible. The inner max calls keep the upper bound from falling
            // below mn, which std::clamp requires.
            float required = std::clamp(innerSize, mn, flex > 0 ? std::max(mn, size) : std::max(mn, pref));
            float start = LeadingOffset(axis, required * sc);
            if (controlSize) {
                PlaceChildOnAxis(child, axis, start, required);
            } else {
                // The child keeps its size and is aligned in its cell: a child of 60 in a cell of
                // 100 is moved by 20 when centred.
                float offsetInCell = (required - Get(child->extraSize(), axis)) * alignment;
                PlaceChildOnAxis(child, axis, start + offsetInCell * sc);
            }
        }
        return;
    }
    float pos = axis == 0 ? padding_.left : padding_.top;
    float itemFlexibleMultiplier = 0;
    float surplus = size - (axis == 0 ? preferredWidth() : preferredHeight());
    float totalFlex = axis == 0 ? flexibleWidth() : flexibleHeight();
    // Space beyond the preferred total either shifts the whole line, when nothing is flexible, or
    // is shared by flexible weight. A surplus of 60 over a total weight of 3 gives 20 per unit, so
    // a child of weight 2 grows by 40.
    if (surplus > 0) {
        if (totalFlex == 0)
            pos = LeadingOffset(axis, (axis == 0 ? preferredWidth() : preferredHeight()) -
                                          (axis == 0 ? padding_.horizontal() : padding_.vertical()));
        else if (totalFlex > 0)
            itemFlexibleMultiplier = surplus / totalFlex;
    }
    float totalMin = axis == 0 ? minWidth() : minHeight();
    float totalPref = axis == 0 ? preferredWidth() : preferredHeight();
    float minMaxLerp = 0;
    // Between min and preferred, children all move by the same fraction. With totals 100 and 300
    // and a size of 200 it is 0.5, so a child ranging from 20 to 80 gets 50. Equal totals skip the
    // division.
    if (totalMin != totalPref) minMaxLerp = math::ClampUnit((size - totalMin) / (totalPref - totalMin));
    for (int k = 0; k < n; ++k) {
        // Reversing changes which child comes next, while positions still advance from the leading
        // edge.
        RectTransform* child = rectChildren_[reverseArrangement ? n - 1 - k : k];
        float mn, pref, flex;
        GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
        float sc = scaleOf(child);
        float childSize = math::Lerp(mn, pref, minMaxLerp) + flex * itemFlexibleMultiplier;
        if (controlSize) {
            PlaceChildOnAxis(child, axis, pos, childSize);
        } else {
            float offsetInCell = (childSize - Get(child->extraSize(), axis)) * alignment;
            PlaceChildOnAxis(child, axis, pos + offsetInCell * sc);
        }
        // Advances by the scaled cell, not by the child's own size, so an uncontrolled child still
        // takes up its full share.
        pos += childSize * sc + spacing();
    }
}

// The base call must come first, because it fills the list that MeasureOnAxis goes through.
void RowLayout::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    MeasureOnAxis(0, false);
}

// Width runs across a column, so the widest child sets it rather than the sum.
void ColumnLayout::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    MeasureOnAxis(0, true);
}

// ---------------------------------------------------------------- grid

void GridLayout::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int count = static_cast<int>(rectChildren_.size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // Rounds up to whole columns: 7 children in 2 rows give 3.5 and so 4. The small
        // subtraction keeps a rounding error from turning an exact result into one column more.
        minColumns = preferredColumns =
            static_cast<int>(std::ceil(count / static_cast<float>(constraintCount_) - 0.001f));
    } else {
        // With no fixed count the grid can shrink to one column and prefers a near square: 10
        // children ask for 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    // The last column has no gap after it, so one spacing is taken off: 3 cells of 100 with
    // spacing 10 need 320 plus padding. A flexible size of -1 counts as no opinion in the size
    // queries.
    StoreAxisSizes(padding_.horizontal() + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                   padding_.horizontal() + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

void GridLayout::CalculateLayoutInputVertical() {
    int count = static_cast<int>(rectChildren_.size());
    int minRows = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = static_cast<int>(std::ceil(count / static_cast<float>(constraintCount_) - 0.001f));
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        // Uses the width set by the horizontal pass. One spacing is added because the last cell
        // needs none: width 320, cells of 100, spacing 10 and no padding give 330 / 110 = 3
        // columns, so 10 children need 4 rows.
        float width = rectTransform()->size().x;
        int cellCountX =
            std::max(1, static_cast<int>(std::floor((width - padding_.horizontal() + spacing_.x + 0.001f) /
                                                    (cellSize_.x + spacing_.x))));
        minRows = static_cast<int>(std::ceil(count / static_cast<float>(cellCountX)));
    }
    float minSpace = padding_.vertical() + (cellSize_.y + spacing_.y) * minRows - spacing_.y;
    StoreAxisSizes(minSpace, minSpace, -1, 1);
}

void GridLayout::PlaceCellsOnAxis(int axis) {
    int count = static_cast<int>(rectChildren_.size());
    if (axis == 0) {
        // Sizes first; positions need both axes and come with the vertical pass.
        for (auto* child : rectChildren_)
            child->SetLayoutPlacement({0, 1}, {0, 1}, cellSize_, child->anchorOffset());
        return;
    }
    // Also protects the clamps below, whose upper bound count must not be less than 1.
    if (count == 0) return;
    Vec2 size = rectTransform()->size();
    int cellCountX = 1, cellCountY = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // Integer division rounded up: 7 children in 3 columns give 2 + 1 = 3 rows.
        cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        // When cell plus spacing is not positive, no number of cells fills the width, so the count
        // is left unlimited and the clamps below cut it down.
        cellCountX =
            cellSize_.x + spacing_.x <= 0
                ? INT_MAX
                : std::max(
                      1, static_cast<int>(std::floor((size.x - padding_.horizontal() + spacing_.x + 0.001f) /
                                                     (cellSize_.x + spacing_.x))));
        cellCountY =
            cellSize_.y + spacing_.y <= 0
                ? INT_MAX
                : std::max(1,
                           static_cast<int>(std::floor((size.y - padding_.vertical() + spacing_.y + 0.001f) /
                                                       (cellSize_.y + spacing_.y))));
    }
    // The remainder picks left or right and the quotient top or bottom, so corner value 3 starts
    // at the bottom right.
    int cornerX = static_cast<int>(startCorner_) % 2;
    int cornerY = static_cast<int>(startCorner_) / 2;
    // The actual counts cover only cells in use, so that alignment works on the visible block. Two
    // children with room for 5 columns form a block 2 wide and 1 high, while wrapping still
    // happens after 5.
    int cellsPerMainAxis, actualX, actualY;
    if (startAxis_ == StartAxis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        actualX = std::clamp(cellCountX, 1, count);
        actualY = std::clamp(cellCountY, 1,
                             static_cast<int>(std::ceil(count / static_cast<float>(cellsPerMainAxis))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, count);
        actualX = std::clamp(cellCountX, 1,
                             static_cast<int>(std::ceil(count / static_cast<float>(cellsPerMainAxis))));
    }
    Vec2 required{actualX * cellSize_.x + (actualX - 1) * spacing_.x,
                  actualY * cellSize_.y + (actualY - 1) * spacing_.y};
    Vec2 start{LeadingOffset(0, required.x), LeadingOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        int px, py;
        // With 3 cells per main axis, child 7 lands in column 1, row 2 when filling by rows, and
        // in column 2, row 1 when filling by columns.
        if (startAxis_ == StartAxis::Horizontal) {
            px = i % cellsPerMainAxis;
            py = i / cellsPerMainAxis;
        } else {
            px = i / cellsPerMainAxis;
            py = i % cellsPerMainAxis;
        }
        // Mirrors within the used block, so the first child sits in its last column, not in the
        // last one that would fit.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        PlaceChildOnAxis(rectChildren_[i], 0, start.x + (cellSize_.x + spacing_.x) * px, cellSize_.x);
        PlaceChildOnAxis(rectChildren_[i], 1, start.y + (cellSize_.y + spacing_.y) * py, cellSize_.y);
    }
}

// ---------------------------------------------------------------- FitToContent

void FitToContent::SetDirty() {
    if (!GetObject() || !GetObject()->IsLive()) return;
    LayoutPass::QueueRelayout(rectTransform());
}

// Reads the sizes that the components on the same object report, so measuring on this axis has to
// be done before. An unconstrained axis keeps its size.
void FitToContent::Fit(int axis) {
    FitMode mode = axis == 0 ? horizontal_ : vertical_;
    if (mode == FitMode::Unconstrained) return;
    RectTransform* rt = rectTransform();
    float size =
        mode == FitMode::MinSize ? LayoutQuery::MinOnAxis(rt, axis) : LayoutQuery::PreferredOnAxis(rt, axis);
    rt->SetSizeKeepAnchors(axis == 0 ? Axis::Horizontal : Axis::Vertical, size);
}

}  // namespace engine::ui
