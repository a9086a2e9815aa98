#pragma once
// The seam to Google Play Games real-time multiplayer: a quick game with a number of opponents,
// a room whose events reach one listener, reliable messages to every other participant, and the
// room's participants in the client's order. Listener calls arrive on the main thread.
//
// On the desktop:
//   NullRealTimeClient   no matchmaking: every quick game fails at once (the built-in one).
//   LocalRealTimeLobby   pairs the clients it makes within one process (two sides of a match in a
//                        test, or two windows of one tool); every delivery goes through the post
//                        function the lobby is given (the main-thread queue), in send order.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct RoomParticipant {
    std::string participantId;
    std::string displayName;
};

class RoomListener {
public:
    virtual ~RoomListener() = default;
    virtual void OnRoomSetupProgress(float percent) = 0;
    virtual void OnRoomConnected(bool success) = 0;
    virtual void OnLeftRoom() = 0;
    virtual void OnParticipantLeft(const RoomParticipant& participant) = 0;
    virtual void OnPeersConnected(const std::vector<std::string>& participantIds) = 0;
    virtual void OnPeersDisconnected(const std::vector<std::string>& participantIds) = 0;
    virtual void OnRealTimeMessageReceived(bool isReliable, const std::string& senderId,
                                           const std::vector<std::uint8_t>& data) = 0;
};

class RealTimeClient {
public:
    virtual ~RealTimeClient() = default;
    // The listener is held weakly: one that is gone receives nothing.
    virtual void CreateQuickGame(int minOpponents, int maxOpponents, int variant,
                                 std::weak_ptr<RoomListener> listener) = 0;
    virtual bool IsRoomConnected() const = 0;
    virtual void LeaveRoom() = 0;
    virtual void SendMessageToAll(bool reliable, const std::vector<std::uint8_t>& data) = 0;
    virtual std::vector<RoomParticipant> GetConnectedParticipants() const = 0;
    virtual std::string GetSelfParticipantId() const = 0;

    // The one set at launch (owned by the caller), else the built-in NullRealTimeClient.
    static RealTimeClient& Current();
    static void SetCurrent(RealTimeClient* client);
};

class NullRealTimeClient final : public RealTimeClient {
public:
    void CreateQuickGame(int, int, int, std::weak_ptr<RoomListener> listener) override;
    bool IsRoomConnected() const override { return false; }
    void LeaveRoom() override {}
    void SendMessageToAll(bool, const std::vector<std::uint8_t>&) override {}
    std::vector<RoomParticipant> GetConnectedParticipants() const override { return {}; }
    std::string GetSelfParticipantId() const override { return ""; }
};

class LocalRealTimeLobby : public std::enable_shared_from_this<LocalRealTimeLobby> {
public:
    using Post = std::function<void(std::function<void()>)>;
    // `post` runs a delivery later on the main thread; none: at once, on the caller's stack.
    static std::shared_ptr<LocalRealTimeLobby> Make(Post post = {});
    // A client of this lobby with its own participant id and display name.
    std::unique_ptr<RealTimeClient> MakeClient(const std::string& participantId,
                                               const std::string& displayName);

private:
    class Client;
    struct Room;
    explicit LocalRealTimeLobby(Post post) : post_(std::move(post)) {}
    void Deliver(std::function<void()> action);
    void Join(Client* client, int variant);
    void Leave(Client* client);
    void Send(Client* from, std::vector<std::uint8_t> data);

    Post post_;
    std::mutex mutex_;
    std::vector<Client*> waiting_;  // asked for a quick game, no opponent yet
};

}  // namespace platform
