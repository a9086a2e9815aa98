/*
 * Changes pages strictly one after another. The static calls forward to the instance and do
 * nothing, or return null or false, without one. _Change queues a request, RunChanges empties the
 * queue, and ChangeTo takes the old page out before bringing the new one in, with a transition on
 * each side if there is one. changing_ keeps a single RunChanges going. Update offers the back key
 * to the current popup before the page.
 */
#include "Zozid/APPageManager.h"

#include "Registration.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/BackKey.h"
#include "engine/Log.h"

namespace Zozid {

void APPageManager::Change(const std::string& name, std::any param) {
    if (APPageManager* m = Instance()) m->_Change(name, std::move(param));
}

APPageHandler* APPageManager::CurrentPage() {
    APPageManager* m = Instance();
    return m ? m->_CurrentPage() : nullptr;
}

bool APPageManager::IsPlayingTransition() {
    APPageManager* m = Instance();
    return m && m->_IsPlayingTransition();
}

IPageTransition* APPageManager::Transition() {
    APPageManager* m = Instance();
    return m ? m->_Transition() : nullptr;
}

void APPageManager::SetTransition(std::shared_ptr<IPageTransition> transition) {
    if (APPageManager* m = Instance()) m->_SetTransition(std::move(transition));
}

// A transition that was set wins over one found among the components. The raw foundTransition_ is
// used only while the component handle beside it is alive; otherwise the search runs again.
IPageTransition* APPageManager::_Transition() {
    if (ownedTransition_) return ownedTransition_.get();
    if (componentTransition_) return foundTransition_;
    foundTransition_ = nullptr;
    for (int i = 0; i < GetObject()->ComponentCount(); ++i) {
        engine::Component* c = GetObject()->AttachedAt(i);
        if (auto* t = dynamic_cast<IPageTransition*>(c)) {
            componentTransition_ = engine::Handle<engine::Component>(c);
            foundTransition_ = t;
            break;
        }
    }
    return foundTransition_;
}

void APPageManager::_SetTransition(std::shared_ptr<IPageTransition> transition) {
    ownedTransition_ = std::move(transition);
}

APPageHandler* APPageManager::FindPage(const std::string& name) const {
    auto it = _pages.find(name);
    return it == _pages.end() ? nullptr : it->second.Get();
}

void APPageManager::OnCreate() {
    detail::RegisterChildren<APPageHandler>(GetObject(), _pages, "APPageManager",
                                            [](APPageHandler* page) { page->Hide(); });
}

void APPageManager::_Change(const std::string& name, std::any param) {
    APPageHandler* page = FindPage(name);
    if (!page) {
        engine::Log::Error("APPageManager.Change no page named '" + name + "'; the current page stays.");
        return;
    }
    if (!IsLiveAndEnabled()) {
        engine::Log::Error("APPageManager.Change the page manager is not active; '" + name + "' not shown.");
        return;
    }
    pending_.push_back({engine::Handle<APPageHandler>(page), name, std::move(param)});
    if (changing_) return;  // the running change takes it up when it ends
    // Set before the start, because the routine can run page hooks inside StartRoutine, and a
    // Change made there must only queue.
    changing_ = true;
    StartRoutine(RunChanges());
}

engine::Routine APPageManager::RunChanges() {
    while (!pending_.empty()) {
        // Taken off the queue before the wait, during which more requests may arrive or
        // OnDeactivate may clear it.
        PendingChange next = std::move(pending_.front());
        pending_.pop_front();
        co_await ChangeTo(std::move(next));
    }
    changing_ = false;
}

engine::Routine APPageManager::ChangeTo(PendingChange change) {
    if (APPageHandler* old = _currentPage.Get()) {
        old->SetInputEnabled(false);
        old->OnWillLeave();
        if (IPageTransition* t = _Transition()) {
            _isPlayingTransition = true;
            co_await t->TransitionOut(old);
            _isPlayingTransition = false;
        }
        // The wait may have outlived the old page, so it is fetched again rather than used through
        // the earlier pointer.
        if (APPageHandler* still = _currentPage.Get()) {
            still->OnDidLeave();
            still->Hide();
        }
    }
    APPageHandler* page = change.page.Get();
    if (!page) {
        engine::Log::Error("APPageManager.Change page '" + change.name +
                           "' was destroyed before it could enter.");
        // The old page has already left, so no page is current from here.
        _currentPage.Reset();
        co_return;
    }
    _currentPage = change.page;
    page->Show();
    // Input stays off until the new page has fully entered.
    page->SetInputEnabled(false);
    page->OnWillEnter(change.param);
    if (IPageTransition* t = _Transition()) {
        _isPlayingTransition = true;
        co_await t->TransitionIn(page);
        _isPlayingTransition = false;
    }
    if (APPageHandler* entered = change.page.Get()) {
        entered->OnDidEnter(change.param);
        entered->SetInputEnabled(true);
    }
}

void APPageManager::OnDeactivate() {
    // Our routines end with us; a later change starts afresh.
    changing_ = false;
    _isPlayingTransition = false;
    pending_.clear();
}

void APPageManager::Update() { RouteBackKey(); }

void APPageManager::RouteBackKey() {
    if (!BackKey::Released()) return;
    // A current popup keeps the key from the page even when it is too busy to act on it.
    if (APPopupHandler* popup = APPopupManager::CurrentPopup()) {
        // Claim comes last, so the key is not taken unless the popup will handle it.
        if (!popup->IsPlayingAnimation() && popup->IsShowing() && BackKey::Claim()) popup->OnBackKey();
        return;
    }
    if (_isPlayingTransition || changing_) return;
    if (APPageHandler* page = _currentPage.Get(); page && BackKey::Claim()) page->OnBackKey();
}

}  // namespace Zozid
