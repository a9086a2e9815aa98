/*
 * Lets a test compare the order of engine events as one string. Recorders append labelled lines to
 * a Trace they share, and Joined turns these into the text to check.
 */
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
    // The comma goes in front of every line but the first, so an empty trace gives an empty
    // string.
    std::string Joined() const {
        std::string out;
        for (auto& l : lines) out += (out.empty() ? "" : ",") + l;
        return out;
    }
};

// Records every hook it receives, prefixed with its label.
class Recorder : public engine::Component {
public:
    // Keeps a reference to the trace, which must therefore outlive the component. Without
    // frameHooks the three per-frame hooks stay silent, so they do not flood a trace about
    // lifecycle order.
    Recorder(Trace& t, std::string label, bool frameHooks = false)
        : t_(t), label_(std::move(label)), frame_(frameHooks) {}
    void OnCreate() override { t_.Add(label_ + ".OnCreate"); }
    void OnActivate() override { t_.Add(label_ + ".OnActivate"); }
    void Start() override { t_.Add(label_ + ".Start"); }
    void OnFixedStep() override {
        if (frame_) t_.Add(label_ + ".OnFixedStep");
    }
    void Update() override {
        if (frame_) t_.Add(label_ + ".Update");
    }
    void AfterUpdate() override {
        if (frame_) t_.Add(label_ + ".AfterUpdate");
    }
    void OnDeactivate() override { t_.Add(label_ + ".OnDeactivate"); }
    void OnTeardown() override { t_.Add(label_ + ".OnTeardown"); }
    void OnPauseChange(bool p) override { t_.Add(label_ + (p ? ".Pause" : ".Resume")); }
    void OnShutdown() override { t_.Add(label_ + ".Quit"); }

private:
    Trace& t_;
    std::string label_;
    bool frame_;
};

// A component that only hosts routines.
class Host : public engine::Component {};

// With the manual clock, time moves by RunFrames and results do not depend on the machine's speed.
inline engine::EngineOptions Manual() {
    engine::EngineOptions o;
    o.manualClock = true;
    return o;
}

}  // namespace enginetest
