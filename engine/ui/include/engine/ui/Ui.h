#pragma once
// The engine's retained UI toolkit. Every element is a named scene object with a RectTransform.
//
//   RectTransform.h      anchors, pivot, anchor offset, size; world corners; screen rects
//   Canvas.h             Canvas (overlay / camera, sort order), CanvasFit (640 x 1136), FadeGroup
//   Layout.h             layout hints, LayoutQuery, LayoutPass, the rebuild queue
//   LayoutGroup.h        row / column / grid layouts, FitToContent
//   EventData.h          pointer info, receiver interfaces, EventDispatch, EventHooks
//   InputRouter.h        pointer processing, drag threshold, dispatch to one object
//   CanvasHitTester.h    per-canvas hit testing
//   Visual.h             Visual base, DropShadow, RectClip; Image.h, Text.h
//   Pressable.h          Pressable (state colours, state looks), Button; Toggle.h, Slider.h, Scrollbar.h
//   ScrollCore.h         the scroll movement shared by every scroll view; ScrollView.h
//   UiTweens.h           anchor offset, extra size and preferred size tweens
//   UiSystem.h           the per-engine service and its frame systems
//   StandardControls.h   builders of the standard elements
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasHitTester.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Pressable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollCore.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/ScrollbarLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/StandardControls.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTweens.h"
#include "engine/ui/Visual.h"
