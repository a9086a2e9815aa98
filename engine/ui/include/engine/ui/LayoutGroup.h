#pragma once
// Layout groups place their children; a content size fitter sizes its own element.
//
// Horizontal and vertical groups lay children in a row or column with padding and spacing. Along
// the row a child gets min size, then toward its preferred size as room allows, then a share of
// the remaining room by its flexible size; across it, the inner size clamped between its min and
// (flexible > 0 ? all : preferred). Without control of a child's size the child keeps its size and
// is only placed. Children that fit without flexibility are aligned by childAlign.
//
// A group notices a change of its active children by itself (checked once a frame) and marks
// itself for rebuild; a change of a child's size that the group reads marks it through the child.
#include <vector>

#include "engine/Math.h"
#include "engine/media/Text.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

struct EdgeInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

class LayoutGroup : public UiComponent, public LayoutSizeSource, public LayoutGroupDriver {
public:
    const EdgeInsets& padding() const { return padding_; }
    void SetPadding(EdgeInsets p) {
        padding_ = p;
        SetDirty();
    }
    BoxAlign childAlign() const { return childAlignment_; }
    void SetChildAlign(BoxAlign a) {
        childAlignment_ = a;
        SetDirty();
    }

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }

    // The children this group lays out, as found by the last horizontal input pass.
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
    void SetDirty();
    // Marks the group dirty when its laid-out children changed since the last check.
    void CheckChildren();

    void OnActivate() override;
    void OnDeactivate() override;
    void OnRectResized() override { SetDirty(); }

protected:
    float LeadingOffset(int axis, float requiredSpaceWithoutPadding) const;
    float AlignFraction(int axis) const;
    void StoreAxisSizes(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Pins the child to the top-left corner and places it `pos` from there along `axis`.
    static void PlaceChildOnAxis(RectTransform* child, int axis, float pos);
    static void PlaceChildOnAxis(RectTransform* child, int axis, float pos, float size);
    std::vector<SceneObject*> CurrentChildren() const;

    EdgeInsets padding_;
    BoxAlign childAlignment_ = BoxAlign::UpperLeft;
    std::vector<RectTransform*> rectChildren_;  // valid during one rebuild

private:
    float totalMin_[2] = {0, 0}, totalPreferred_[2] = {0, 0}, totalFlexible_[2] = {0, 0};
    std::vector<int> childSignature_;
};

class LineLayout : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void SetSpacing(float s) {
        spacing_ = s;
        SetDirty();
    }
    bool sizeChildWidth = false, sizeChildHeight = false;
    bool stretchChildWidth = true, stretchChildHeight = true;
    bool useChildScaleX = false, useChildScaleY = false;  // use the child's scaled size
    bool reverseArrangement = false;

protected:
    void MeasureOnAxis(int axis, bool isVertical);
    void PlaceChildrenOnAxis(int axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
    float spacing_ = 0;
};

class RowLayout : public LineLayout {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { MeasureOnAxis(1, false); }
    void SetLayoutHorizontal() override { PlaceChildrenOnAxis(0, false); }
    void SetLayoutVertical() override { PlaceChildrenOnAxis(1, false); }
};

class ColumnLayout : public LineLayout {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { MeasureOnAxis(1, true); }
    void SetLayoutHorizontal() override { PlaceChildrenOnAxis(0, true); }
    void SetLayoutVertical() override { PlaceChildrenOnAxis(1, true); }
};

// Children in cells of one size, filled row by row (or column by column) from a corner.
class GridLayout : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class StartAxis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize() const { return cellSize_; }
    void SetCellSize(Vec2 v) {
        cellSize_ = v;
        SetDirty();
    }
    Vec2 spacing() const { return spacing_; }
    void SetSpacing(Vec2 v) {
        spacing_ = v;
        SetDirty();
    }
    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner c) {
        startCorner_ = c;
        SetDirty();
    }
    StartAxis startAxis() const { return startAxis_; }
    void SetStartAxis(StartAxis a) {
        startAxis_ = a;
        SetDirty();
    }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint c) {
        constraint_ = c;
        SetDirty();
    }
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int n) {
        constraintCount_ = n < 1 ? 1 : n;
        SetDirty();
    }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { PlaceCellsOnAxis(0); }
    void SetLayoutVertical() override { PlaceCellsOnAxis(1); }

private:
    void PlaceCellsOnAxis(int axis);
    Vec2 cellSize_{100, 100};
    Vec2 spacing_{0, 0};
    Corner startCorner_ = Corner::UpperLeft;
    StartAxis startAxis_ = StartAxis::Horizontal;
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

// Sizes its own element to its min or preferred layout size (the children's, through a group).
class FitToContent : public UiComponent, public LayoutSelfDriver {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit() const { return horizontal_; }
    FitMode verticalFit() const { return vertical_; }
    void SetHorizontalFit(FitMode m) {
        horizontal_ = m;
        SetDirty();
    }
    void SetVerticalFit(FitMode m) {
        vertical_ = m;
        SetDirty();
    }

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    void OnActivate() override { SetDirty(); }
    void OnDeactivate() override { SetDirty(); }
    void OnRectResized() override { SetDirty(); }

private:
    void Fit(int axis);
    void SetDirty();
    FitMode horizontal_ = FitMode::Unconstrained;
    FitMode vertical_ = FitMode::Unconstrained;
};

}  // namespace engine::ui
