#pragma once
// Scenes built by code, background loading with held activation, and object templates.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SceneObject.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    const std::string& Name() const { return name_; }
    std::vector<SceneObject*> RootObjects() const;
    int RootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class SceneObject;
    friend class SceneSwitcher;
    void AdoptRoot(std::unique_ptr<SceneObject> obj, int index = -1);
    std::unique_ptr<SceneObject> ReleaseRoot(SceneObject* obj);
    void DestroyAll();
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

// Progress of a background scene load. Progress stops at 0.9 while activation is held.
struct SceneLoad {
    float progress = 0;
    bool isDone = false;
    bool activationAllowed = true;
};

class SceneSwitcher {
public:
    using Builder = std::function<void(Scene&)>;

    SceneSwitcher();
    ~SceneSwitcher();

    void RegisterScene(std::string name, Builder builder);
    bool HasScene(std::string_view name) const;
    // Replaces the active scene at the end of this frame (at once when no frame runs).
    bool OpenScene(const std::string& name);
    std::shared_ptr<SceneLoad> OpenSceneInBackground(const std::string& name);

    Scene& Active() { return *active_; }
    Scene& Persistent() { return *persistent_; }
    // Roots of the active scene, then of the kept objects.
    std::vector<SceneObject*> AllRoots() const;
    // Delivers a message to every root object and its children.
    void NotifyRoots(std::string_view message, const std::any& arg = {});

    // Engine-internal: advance loads; called at the end of each frame.
    void ProcessLoads(bool inFrame);
    void DestroyEverything();

private:
    struct PendingLoad {
        std::string name;
        std::shared_ptr<SceneLoad> op;
        int framesLoading = 0;
    };
    void Activate(const std::string& name);
    std::map<std::string, Builder, std::less<>> builders_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<PendingLoad> pending_;
};

// Named object templates registered in code. Instantiating builds the tree inactive, then
// activates it, so every component wakes at once in template order.
class Templates {
public:
    using Build = std::function<void(SceneObject& root)>;
    void Register(std::string name, Build build, bool activeAtEnd = true);
    bool Has(std::string_view name) const;
    // Null (and an error line) for an unknown template.
    SceneObject* Spawn(std::string_view name, SceneObject* parent = nullptr);

private:
    struct Entry {
        Build build;
        bool active;
    };
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
