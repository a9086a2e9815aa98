#pragma once
// A small multicast event: listeners are added and removed by id and called in the order added.
// A listener may add or remove listeners while the event is raised; the change counts from the
// next raise.
#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class GameEvent {
public:
    using Listener = std::function<void(Args...)>;

    int Add(Listener listener) {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void Remove(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void Clear() { listeners_.clear(); }
    bool HasListeners() const { return !listeners_.empty(); }
    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& [id, fn] : copy)
            if (fn) fn(args...);
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int lastId_ = 0;
};
