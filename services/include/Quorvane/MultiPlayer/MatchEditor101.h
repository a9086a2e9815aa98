#pragma once
// The loop-back match: this device is the master and plays its own opponent, answering every
// sent packet but FIN one second of game time later, so a whole match runs without a network.
#include <string>

#include "Quorvane/MultiPlayer/Match.h"

namespace Quorvane::MultiPlayer::Editor {

class MatchEditor101 final : public MatchImplBase {
public:
    std::string TypeName() const override { return "Quorvane::MultiPlayer::Editor::MatchEditor101"; }

protected:
    void OpenImpl(int variant, std::function<void(bool)> callback) override;
    void CloseImpl(bool opponent) override;
    void SendInternalImpl(std::uint8_t command, const Object& message) override;
};

}  // namespace Quorvane::MultiPlayer::Editor
