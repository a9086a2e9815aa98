/*
 * Reuses scene objects by switching them off and on instead of spawning new ones each time.
 * GetObject hands out a free copy or spawns one; Release only switches the object off, and the
 * pool, which watches the live flag of its copies, marks the slot free in LiveFlagChanged.
 * ObjectRemoveTimer releases its own object after a delay.
 */
#include "Quorvane/ObjectPoolManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace Quorvane {

void ObjectPoolManager::OnCreate() {
    for (auto& name : objects) AddTemplate(name);
}

void ObjectPoolManager::AddTemplate(const std::string& name) {
    if (name.empty()) return;
    auto* engine = engine::Engine::Current();
    if (!engine || !engine->ObjectTemplates().Has(name)) {
        engine::Log::Error("ObjectPoolManager: no object template named '" + name + "'");
        return;
    }
    dicObjects[name] = name;
}

ObjectPoolManager::~ObjectPoolManager() {
    // Copies may outlive the pool (they belong to the scene): none may call back into it.
    for (auto& [name, copies] : pool)
        for (auto& h : copies.list)
            if (h) h->SetLiveFlagWatcher(nullptr);
}

engine::SceneObject* ObjectPoolManager::MakeCopy(const std::string& name) {
    auto it = dicObjects.find(name);
    if (it == dicObjects.end()) {
        engine::Log::Error("No has item : " + name);
        return nullptr;
    }
    engine::SceneObject* copy = engine::Engine::Current()->ObjectTemplates().Spawn(it->second);
    if (!copy) return nullptr;
    Copies& copies = pool[name];
    const std::size_t index = copies.list.size();
    // Copies are appended and not erased, so an index stays valid for `places` and `free` even
    // after its object is destroyed.
    copies.list.emplace_back(copy);
    // Holds a pointer into `pool`, whose values must therefore keep their address.
    places[copy->InstanceId()] = Place{&copies, index};
    copy->SetLiveFlagWatcher(this);
    // The watcher hears only of later changes, so a copy spawned switched off is marked here.
    if (!copy->IsLiveSelf()) copies.free.Set(index);
    return copy;
}

void ObjectPoolManager::LiveFlagChanged(engine::SceneObject& obj) {
    auto it = places.find(obj.InstanceId());
    if (it == places.end()) return;
    Copies& copies = *it->second.copies;
    const std::size_t index = it->second.index;
    if (copies.list[index].Get() != &obj) return;
    if (obj.IsLiveSelf())
        copies.free.Reset(index);
    else
        copies.free.Set(index);
}

engine::SceneObject* ObjectPoolManager::GetObject(const std::string& name) {
    // The oldest free copy first, so copies are reused in the order they were made.
    if (auto it = pool.find(name); it != pool.end()) {
        Copies& copies = it->second;
        // Comes to an end because each round either returns or clears the slot just found.
        for (std::size_t i = copies.free.Lowest(); i != FreeSlots::npos; i = copies.free.Lowest()) {
            engine::SceneObject* copy = copies.list[i].Get();
            if (copy && !copy->IsDestroying() && !copy->IsLiveSelf()) {
                copy->SetLive(true);  // leaves the free set through the watcher
                return copy;
            }
            copies.free.Reset(i);  // destroyed with the scene it belonged to: never free again
        }
    }
    engine::SceneObject* copy = MakeCopy(name);
    if (copy) copy->SetLive(true);
    return copy;
}

// Needs no pool: a pooled copy reports the change through its watcher, and another object is
// merely switched off.
void ObjectPoolManager::Release(engine::SceneObject* obj) {
    if (obj) obj->SetLive(false);
}

void ObjectPoolManager::PreLoad(const std::string& name, int count) {
    StartRoutine(PreLoadRoutine(name, count));
}

// Takes the name by value, as the routine goes on after PreLoad has returned.
engine::Routine ObjectPoolManager::PreLoadRoutine(std::string name, int count) {
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* copy = MakeCopy(name);
        if (!copy) co_return;
        copy->SetLive(false);
        // Spreads the spawning over frames: for 25 copies it waits after the 11th and the 21st.
        if (i != 0 && i % 10 == 0) co_await engine::FrameEnd();
    }
}

std::size_t ObjectPoolManager::CopyCount(const std::string& name) const {
    auto it = pool.find(name);
    if (it == pool.end()) return 0;
    std::size_t n = 0;
    for (auto& h : it->second.list)
        if (h) ++n;
    return n;
}

// Asks the objects rather than `free`, which may still mark a destroyed copy.
std::size_t ObjectPoolManager::FreeCount(const std::string& name) const {
    auto it = pool.find(name);
    if (it == pool.end()) return 0;
    std::size_t n = 0;
    for (auto& h : it->second.list)
        if (h && !h->IsLiveSelf()) ++n;
    return n;
}

// Each activation starts a new wait, so a reused copy gets its full time again.
void ObjectRemoveTimer::OnActivate() { StartRoutine(WaitAndRelease()); }

engine::Routine ObjectRemoveTimer::WaitAndRelease() {
    // Switching the object off earlier ends this routine with it.
    co_await engine::Sleep(removeTime);
    if (auto* obj = GetObject()) ObjectPoolManager::Release(obj);
}

}  // namespace Quorvane
