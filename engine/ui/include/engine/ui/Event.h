#pragma once
// A list of listeners called in the order they were added (button clicks, value changes).
// Listeners may add or remove listeners while the event runs; what a listener throws is logged.
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine::ui {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener fn) {
        listeners_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke(Args... args) {
        auto copy = listeners_;  // a listener may change the list
        for (auto& [id, fn] : copy) {
            if (!fn) continue;
            try {
                fn(args...);
            } catch (const std::exception& e) {
                Log::Exception("UI event listener", e.what());
            } catch (...) {
                Log::Exception("UI event listener", "unknown exception");
            }
        }
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int lastId_ = 0;
};

}  // namespace engine::ui
