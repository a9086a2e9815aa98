#pragma once
// Weak handles: a handle to an engine object reads as null once the object is destroyed.
// Every engine object owns a LifeToken; handles share it and check it before use.
#include <memory>

namespace engine {

struct LifeToken {
    bool alive = true;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* ptr, std::shared_ptr<LifeToken> token) : ptr_(ptr), token_(std::move(token)) {}
    // From any engine object with Token(): Handle<Foo> h(foo);
    template <class U, class = decltype(std::declval<U*>()->Token())>
    Handle(U* obj) : ptr_(obj), token_(obj ? obj->Token() : nullptr) {}
    template <class U>
    Handle(const Handle<U>& other) : ptr_(other.ptr_), token_(other.token_) {}

    T* Get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    void Reset() {
        ptr_ = nullptr;
        token_.reset();
    }

private:
    template <class U>
    friend class Handle;
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

// Base of everything that hands out weak handles (scene objects, components).
class Tracked {
public:
    Tracked() : token_(std::make_shared<LifeToken>()) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() { token_->alive = false; }
    const std::shared_ptr<LifeToken>& Token() const { return token_; }
    bool IsAlive() const { return token_->alive; }

protected:
    // Marks the object dead for every handle before its destructor has finished.
    void Kill() { token_->alive = false; }

private:
    std::shared_ptr<LifeToken> token_;
};

}  // namespace engine
