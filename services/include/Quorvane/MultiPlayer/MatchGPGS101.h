#pragma once
// The match over Google Play Games real-time multiplayer (platform::RealTimeClient): a quick game
// with one opponent; the room's first participant is the master. A room whose participants do
// not make exactly this device and one opponent fails the open and is left. Packets come only
// from the opponent; anything else is dropped.
#include <memory>
#include <string>

#include "Quorvane/MultiPlayer/Match.h"
#include "platform/RealTimeMultiplayer.h"

namespace Quorvane::MultiPlayer::GPGS {

class MatchGPGS101 final : public MatchImplBase {
public:
    // None: platform::RealTimeClient::Current() at each call.
    explicit MatchGPGS101(platform::RealTimeClient* client = nullptr);
    ~MatchGPGS101() override;
    std::string TypeName() const override { return "Quorvane::MultiPlayer::GPGS::MatchGPGS101"; }

    int gameVariant = 0;
    void OnAuthenticated(bool success);

    // The room listener's calls (main thread).
    void OnRoomSetupProgress(float percent);
    void OnRoomConnected(bool success);
    void OnLeftRoom();
    void OnParticipantLeft(const platform::RoomParticipant& participant);
    void OnPeersConnected(const std::vector<std::string>& participantIds);
    void OnPeersDisconnected(const std::vector<std::string>& participantIds);
    void OnRealTimeMessageReceived(bool isReliable, const std::string& senderId,
                                   const std::vector<std::uint8_t>& data);

protected:
    void OpenImpl(int variant, std::function<void(bool)> callback) override;
    void CloseImpl(bool opponent) override;
    void SendInternalImpl(std::uint8_t command, const Object& message) override;

private:
    class Listener;
    platform::RealTimeClient& Client() const;
    void QuickGame();
    platform::RealTimeClient* client_;
    std::shared_ptr<Listener> listener_;
    std::string opponentId_;
};

}  // namespace Quorvane::MultiPlayer::GPGS
