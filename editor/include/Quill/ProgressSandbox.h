#pragma once
// Playing a level from the editor must leave the player's own progress, stars and coins as they
// were. Begin() puts the play in a sandbox: a preference store in memory (seeded with the wallet
// and the chosen ball skin), a wallet loaded from it, and a record store whose saves stay in
// memory (reads fall through to the real store). End() puts everything back and reloads the data
// root, so that no record changed in memory by the trial survives. Main thread only.
#include <memory>

#include "data/Contracts.h"

namespace Quill {

class ProgressSandbox {
public:
    static void Begin();
    static void End();
    static bool IsActive();
    // Keeps the trial's level until End (the play page holds only a pointer to it).
    static Data::LevelData* Keep(std::unique_ptr<Data::LevelData> level);
    // The global save record of the trial (the coin blocks taken during it).
    static Data::GameData* TrialGameData();
};

}  // namespace Quill
