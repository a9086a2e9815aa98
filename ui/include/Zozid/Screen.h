#pragma once
// The contract every screen is built on: the four hooks, the page transition and the popup animation.
//
// A screen's parameter and a popup's result are untyped (std::any, empty = none). Results are short
// texts ("yes", "close", ...) stored as std::string; ResultText reads one back.
#include <any>
#include <functional>
#include <string>

#include "engine/Routine.h"

namespace Zozid {

class APPageHandler;

// Called with the popup's result once the popup has closed and the popup stack was popped.
using CloseCallback = std::function<void(const std::any& result)>;

// The text of a result or parameter; empty for none or for another type.
std::string ResultText(const std::any& value);

class IHandler {
public:
    virtual ~IHandler() = default;
    virtual void OnWillEnter(const std::any& param) = 0;
    virtual void OnDidEnter(const std::any& param) = 0;
    virtual void OnWillLeave() = 0;
    virtual void OnDidLeave() = 0;
};

// Played by the page manager around every page change: out for the leaving page, then in for the
// entering one. Each routine ends when its half of the transition is done.
class IPageTransition {
public:
    virtual ~IPageTransition() = default;
    virtual engine::Routine TransitionIn(APPageHandler* page) = 0;
    virtual engine::Routine TransitionOut(APPageHandler* outPage) = 0;
};

// A component on a popup's own object; the popup base plays it around every show and close.
class IPopupAnimation {
public:
    virtual ~IPopupAnimation() = default;
    virtual engine::Routine AnimationIn() = 0;
    virtual engine::Routine AnimationOut() = 0;
};

}  // namespace Zozid
