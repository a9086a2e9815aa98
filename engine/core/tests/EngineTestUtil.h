#pragma once
// A manual-clock engine and a recorder component for the core tests.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace enginetest {

struct Trace {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    std::string Joined() const {
        std::string out;
        for (auto& l : lines) out += (out.empty() ? "" : ",") + l;
        return out;
    }
};

// Records every hook it receives, prefixed with its label.
class Recorder : public engine::Component {
public:
    Recorder(Trace& t, std::string label, bool frameHooks = false) : t_(t), label_(std::move(label)), frame_(frameHooks) {}
    void Awake() override { t_.Add(label_ + ".Awake"); }
    void OnEnable() override { t_.Add(label_ + ".OnEnable"); }
    void Start() override { t_.Add(label_ + ".Start"); }
    void FixedUpdate() override {
        if (frame_) t_.Add(label_ + ".FixedUpdate");
    }
    void Update() override {
        if (frame_) t_.Add(label_ + ".Update");
    }
    void LateUpdate() override {
        if (frame_) t_.Add(label_ + ".LateUpdate");
    }
    void OnDisable() override { t_.Add(label_ + ".OnDisable"); }
    void OnDestroy() override { t_.Add(label_ + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { t_.Add(label_ + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { t_.Add(label_ + ".Quit"); }

private:
    Trace& t_;
    std::string label_;
    bool frame_;
};

// A component that only hosts routines.
class Host : public engine::Component {};

inline engine::EngineOptions Manual() {
    engine::EngineOptions o;
    o.manualClock = true;
    return o;
}

}  // namespace enginetest
