/*
 * Gives the UI tests a fixture that builds a private preference store and an engine for each test
 * and takes them down again. Screens made through AddScreen write their lifecycle calls into the
 * fixture's one journal, so a test can check the order of events across pages, popups and
 * overlays. Tests move the engine on with Frame. Managers start inactive: a test adds the screens,
 * attaches the manager component and only then makes the object live.
 */
#pragma once
// A manual-clock engine with an in-memory preference store, fresh singletons and a scripted back
// key, plus small builders of the screens the tests use.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Quorvane/Singleton.h"
#include "Zozid/APOverlayHandler.h"
#include "Zozid/APOverlayManager.h"
#include "Zozid/APPageHandler.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupHandler.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/BackKey.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/ui/Ui.h"

namespace uifw {

using namespace engine;
using namespace Zozid;

// Where every screen writes what happened to it, in order.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    // Leaves the list empty, so the next call returns only what happened since this one.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

inline std::string Flags() { return APPageManager::IsPlayingTransition() ? " [fading]" : ""; }

class JournalPage : public APPageHandler {
public:
    Journal* journal = nullptr;
    void OnWillEnter(const std::any& p) override { Note("WillEnter(" + ResultText(p) + ")"); }
    void OnDidEnter(const std::any& p) override { Note("DidEnter(" + ResultText(p) + ")"); }
    void OnWillLeave() override { Note("WillLeave"); }
    void OnDidLeave() override { Note("DidLeave"); }
    void OnBackKey() override { Note("BackKey"); }
    // The suffixes are read at the moment of the call, so a line shows whether input was on and a
    // transition was running just then, as in "MainPage.DidLeave [fading]". Without a journal
    // nothing is recorded.
    void Note(const std::string& what) {
        if (journal) journal->Add(Name() + "." + what + (InputEnabled() ? " [input]" : "") + Flags());
    }
};

class JournalPopup : public APPopupHandler {
public:
    Journal* journal = nullptr;
    // Optional hooks, run after the matching line is written, so whatever a hook triggers appears
    // later in the journal.
    std::function<void(JournalPopup*)> onWillEnter, onDidEnter;
    void OnWillEnter(const std::any& p) override {
        Note("WillEnter(" + ResultText(p) + ")");
        if (onWillEnter) onWillEnter(this);
    }
    void OnDidEnter(const std::any& p) override {
        Note("DidEnter(" + ResultText(p) + ")");
        if (onDidEnter) onDidEnter(this);
    }
    void OnWillLeave() override { Note("WillLeave"); }
    void OnDidLeave() override { Note("DidLeave"); }
    void OnBackKey() override {
        Note("BackKey");
        // The key press is noted first, so "BackKey" comes before any lines that hiding causes.
        // The text "back" is passed to Hide as its argument.
        Hide("back");
    }
    void Note(const std::string& what) {
        if (journal) journal->Add(Name() + "." + what);
    }
};

class JournalOverlay : public APOverlayHandler {
public:
    Journal* journal = nullptr;
    void OnWillEnter(const std::any&) override { Note("WillEnter"); }
    void OnDidEnter(const std::any&) override { Note("DidEnter"); }
    void OnWillLeave() override { Note("WillLeave" + std::string(IsActive() ? " [on]" : " [off]")); }
    void OnDidLeave() override { Note("DidLeave"); }
    void Note(const std::string& what) {
        if (journal) journal->Add(Name() + "." + what);
    }
};

class FrameworkFixture : public ::testing::Test {
protected:
    // The process id and test name keep test processes running side by side from sharing a file.
    std::string prefsPath = (std::filesystem::temp_directory_path() /
                             ("uifw-prefs-" + std::to_string(::getpid()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"))
                                .string();
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Engine> eng;
    bool backReleased = false;
    Journal journal;

    // The old file goes before the store opens it, and the store is made current before the
    // singletons are reset and the engine is built.
    void SetUp() override {
        std::filesystem::remove(prefsPath);
        prefs = std::make_unique<Preferences>(prefsPath);
        Preferences::SetCurrent(prefs.get());
        Quorvane::ResetSingletonsForNewEngine();
        APSound::ResetInstance();
        eng = std::make_unique<Engine>(EngineOptions{.manualClock = true});
        // The callback holds this fixture's address, so TearDown has to replace it before the
        // fixture is destroyed.
        BackKey::SetSource([this] { return backReleased; });
        engine::Log::ClearRecent();
    }
    // The engine goes first, while the store is still current. The current pointer is cleared
    // before the store is freed, so it never dangles, and the file is removed last.
    void TearDown() override {
        eng.reset();
        Quorvane::ResetSingletonsForNewEngine();
        APSound::ResetInstance();
        BackKey::SetSource({});
        Preferences::SetCurrent(nullptr);
        prefs.reset();
        std::filesystem::remove(prefsPath);
    }

    void Frame(int n = 1) { eng->RunFrames(n); }
    void ReleaseBackKey() {
        // The flag is up for exactly one frame, so one call stands for one key release.
        backReleased = true;
        Frame();
        backReleased = false;
    }

    // A screen object with its own canvas and raycaster (so input can be switched).
    template <class T>
    T* AddScreen(SceneObject* manager, const std::string& name) {
        SceneObject* o = ui::CreateElement(name, manager);
        o->Attach<ui::Canvas>();
        o->Attach<ui::CanvasHitTester>();
        T* screen = o->Attach<T>();
        // T needs a public journal field. All screens get the same pointer, which keeps their
        // lines in one sequence.
        screen->journal = &journal;
        return screen;
    }
    // The three managers, built inactive and then woken so that they register their children.
    SceneObject* MakeManager(const std::string& name) {
        SceneObject* o = SceneObject::Create(name);
        o->SetLive(false);
        return o;
    }
};

}  // namespace uifw
