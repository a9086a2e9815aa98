#pragma once
// The pages of the scene, registered by object name (= class name) from the manager's direct
// children when it wakes, and the change between them:
//   the current page's input goes off, its OnWillLeave, the transition out, its OnDidLeave, hidden;
//   the new page shown with input off, its OnWillEnter(param), the transition in, its
//   OnDidEnter(param), input on.
// IsPlayingTransition is true during each of the two transition halves. Without a transition a
// change completes inside Change. The new page is looked up before the old one leaves: an unknown
// name logs an error and changes nothing. A change asked for while one runs waits its turn.
//
// The manager also routes the back key once per frame (see BackKey.h).
#include <any>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "Quorvane/Singleton.h"
#include "Zozid/APPageHandler.h"
#include "Zozid/Screen.h"

namespace Zozid {

class APPageManager : public Quorvane::Zozid::Singleton<APPageManager> {
public:
    APPageManager() = default;

    static void Change(const std::string& name, std::any param = {});
    static APPageHandler* CurrentPage();
    static bool IsPlayingTransition();
    // The transition of every later change. Reading it when none was set looks for a component
    // implementing IPageTransition on the manager's own object.
    static IPageTransition* Transition();
    static void SetTransition(std::shared_ptr<IPageTransition> transition);

    // Instance forms.
    void _Change(const std::string& name, std::any param = {});
    APPageHandler* _CurrentPage() const { return _currentPage.Get(); }
    bool _IsPlayingTransition() const { return _isPlayingTransition; }
    IPageTransition* _Transition();
    void _SetTransition(std::shared_ptr<IPageTransition> transition);
    void _Clear() { _pages.clear(); }
    // The registered page of that name, or none.
    APPageHandler* FindPage(const std::string& name) const;
    // Pages waiting for the running change to end.
    std::size_t PendingChanges() const { return pending_.size(); }

    void OnCreate() override;
    void Update() override;
    void OnDeactivate() override;

private:
    struct PendingChange {
        engine::Handle<APPageHandler> page;
        std::string name;
        std::any param;
    };
    engine::Routine RunChanges();
    engine::Routine ChangeTo(PendingChange change);
    void RouteBackKey();

    std::shared_ptr<IPageTransition> ownedTransition_;
    engine::Handle<engine::Component> componentTransition_;  // a transition found on our object
    IPageTransition* foundTransition_ = nullptr;             // valid while componentTransition_ is
    bool _isPlayingTransition = false;
    engine::Handle<APPageHandler> _currentPage;
    std::map<std::string, engine::Handle<APPageHandler>> _pages;
    std::deque<PendingChange> pending_;
    bool changing_ = false;
};

}  // namespace Zozid
