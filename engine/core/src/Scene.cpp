/*
 * Owns the top-level objects of each scene, swaps one scene for another by running a registered
 * builder, and spawns objects from named templates. One active scene is replaced on each load
 * while a persistent one stays beside it. A load asked for inside a frame, or in the background,
 * waits in pending_ until ProcessLoads activates it; otherwise OpenScene activates at once. Hooks
 * and builders can change the lists being walked, so the code works on handles and copies.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

Scene::~Scene() { DestroyAll(); }

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    for (auto& r : roots_)
        if (!r->IsDestroying()) out.push_back(r.get());
    return out;
}

// A negative or too large index appends. The live state is left alone, so callers set it
// themselves.
void Scene::AdoptRoot(std::unique_ptr<SceneObject> obj, int index) {
    obj->scene_ = this;
    obj->parent_ = nullptr;
    if (index < 0 || index >= static_cast<int>(roots_.size()))
        roots_.push_back(std::move(obj));
    else
        roots_.insert(roots_.begin() + index, std::move(obj));
}

std::unique_ptr<SceneObject> Scene::ReleaseRoot(SceneObject* obj) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [obj](auto& p) { return p.get() == obj; });
    if (it == roots_.end()) return nullptr;
    // Ownership moves out before the erase, which would otherwise delete the object.
    auto out = std::move(*it);
    roots_.erase(it);
    return out;
}

void Scene::DestroyAll() {
    // Hooks may create objects while we tear down; keep going until the scene is empty.
    for (int guard = 0; !roots_.empty() && guard < 16; ++guard) {
        // DestroyNow removes the root from roots_, and its hooks may destroy other roots, so the
        // pass walks handles instead of roots_ itself.
        std::vector<Handle<SceneObject>> list;
        for (auto& r : roots_) list.emplace_back(r.get());
        for (auto& h : list)
            if (SceneObject* o = h.Get()) SceneObject::DestroyNow(o);
    }
    // Roots still present after 16 passes are freed here without going through DestroyNow.
    roots_.clear();
}

// ---------------------------------------------------------------- scene manager

SceneSwitcher::SceneSwitcher()
    : active_(std::make_unique<Scene>("")), persistent_(std::make_unique<Scene>("KeepAcrossScenes")) {}

SceneSwitcher::~SceneSwitcher() = default;

void SceneSwitcher::RegisterScene(std::string name, Builder builder) {
    builders_[std::move(name)] = std::move(builder);
}

bool SceneSwitcher::HasScene(std::string_view name) const { return builders_.find(name) != builders_.end(); }

// True means the request was accepted; inside a frame the scene itself changes later.
bool SceneSwitcher::OpenScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("OpenScene: no scene named '" + name + "'");
        return false;
    }
    auto* engine = Engine::Current();
    if (engine && engine->InFrame()) {
        auto op = std::make_shared<SceneLoad>();
        // Starting at 0.9 lets the load pass the progress test the first time ProcessLoads reaches
        // it.
        op->progress = 0.9f;
        pending_.push_back({name, op, 0});
    } else {
        Activate(name);
    }
    return true;
}

std::shared_ptr<SceneLoad> SceneSwitcher::OpenSceneInBackground(const std::string& name) {
    auto op = std::make_shared<SceneLoad>();
    if (!HasScene(name)) {
        Log::Error("OpenSceneInBackground: no scene named '" + name + "'");
        // An unknown name yields a finished operation, so code waiting on isDone does not wait
        // forever.
        op->isDone = true;
        return op;
    }
    pending_.push_back({name, op, 0});
    return op;
}

void SceneSwitcher::ProcessLoads(bool /*inFrame*/) {
    if (pending_.empty()) return;
    // One load at a time, in the order asked.
    PendingLoad& load = pending_.front();
    // A background load shows 0.3, 0.6 and 0.9 on successive calls, so it can activate on the
    // third. While activationAllowed is false it stays at 0.9 and holds back the loads behind it.
    ++load.framesLoading;
    // Building a scene in code is quick; the progress still climbs over a few frames so
    // loading screens behave as they would with real assets.
    load.op->progress = std::min(0.9f, std::max(load.op->progress, 0.3f * load.framesLoading));
    if (load.op->progress >= 0.9f && load.op->activationAllowed) {
        // The entry is copied and erased first because the builder may queue another load, which
        // can move the vector's elements and leave the reference dangling.
        auto op = load.op;
        std::string name = load.name;
        pending_.erase(pending_.begin());
        Activate(name);
        op->progress = 1.0f;
        op->isDone = true;
    }
}

void SceneSwitcher::Activate(const std::string& name) {
    auto old = std::move(active_);
    // The new scene is in place before the old one is torn down, so active_ is valid while
    // teardown hooks run.
    active_ = std::make_unique<Scene>(name);
    old->DestroyAll();
    old.reset();
    auto it = builders_.find(name);
    if (it != builders_.end()) {
        // A copy keeps the running builder alive even if it registers its own name again.
        auto builder = it->second;
        try {
            builder(*active_);
        } catch (const std::exception& e) {
            Log::Exception("building scene '" + name + "'", e.what());
        }
    }
    Log::Info("scene '" + name + "' loaded");
}

std::vector<SceneObject*> SceneSwitcher::AllRoots() const {
    auto out = active_->RootObjects();
    for (auto* r : persistent_->RootObjects()) out.push_back(r);
    return out;
}

void SceneSwitcher::NotifyRoots(std::string_view message, const std::any& arg) {
    // A handler may destroy a later root; its handle then gives null and it is skipped.
    std::vector<Handle<SceneObject>> roots;
    for (auto* r : AllRoots()) roots.emplace_back(r);
    for (auto& h : roots)
        if (SceneObject* r = h.Get()) r->NotifyTree(message, arg);
}

void SceneSwitcher::DestroyEverything() {
    pending_.clear();
    active_->DestroyAll();
    persistent_->DestroyAll();
}

// ---------------------------------------------------------------- templates

void Templates::Register(std::string name, Build build, bool activeAtEnd) {
    if (entries_.count(name)) Log::Warning("template '" + name + "' registered twice: the later one holds");
    entries_[std::move(name)] = Entry{std::move(build), activeAtEnd};
}

bool Templates::Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

SceneObject* Templates::Spawn(std::string_view name, SceneObject* parent) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        Log::Error("no object template named '" + std::string(name) + "'");
        return nullptr;
    }
    SceneObject* root = SceneObject::Create(std::string(name), parent);
    // Built while not live, so components attached by the template wait for their hooks until
    // SetLive(true), when the whole object is assembled.
    root->SetLive(false);
    Handle<SceneObject> h(root);
    auto build = it->second.build;
    bool active = it->second.active;
    try {
        build(*root);
    } catch (const std::exception& e) {
        Log::Exception("building template '" + std::string(name) + "'", e.what());
    }
    // The build function may have destroyed the root, in which case null is returned.
    if (h && active) root->SetLive(true);
    return h.Get();
}

}  // namespace engine
