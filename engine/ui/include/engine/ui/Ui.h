#pragma once
// The engine's retained UI toolkit. Every element is a named scene object with a RectTransform.
//
//   RectTransform.h      anchors, pivot, anchored position, size; world corners; screen rects
//   Canvas.h             Canvas (overlay / camera, sort order), CanvasScaler (640 x 1136), CanvasGroup
//   Layout.h             layout elements, LayoutUtility, LayoutRebuilder, the rebuild queue
//   LayoutGroup.h        horizontal / vertical / grid groups, ContentSizeFitter
//   EventData.h          pointer event data, handler interfaces, ExecuteEvents, EventTrigger
//   EventSystem.h        pointer processing, drag threshold, dispatch to one object
//   GraphicRaycaster.h   per-canvas hit testing
//   Graphic.h            Graphic base, Shadow, RectMask2D; Image.h, Text.h
//   Selectable.h         Selectable (colour block, transitions), Button; Toggle.h, Slider.h, Scrollbar.h
//   ScrollCore.h         the scroll movement shared by every scroll view; ScrollRect.h
//   UiTweens.h           anchored position, size and preferred size tweens
//   UiSystem.h           the per-engine service and its frame systems
//   DefaultControls.h    builders of the standard elements
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollCore.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ScrollbarLayout.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTweens.h"
