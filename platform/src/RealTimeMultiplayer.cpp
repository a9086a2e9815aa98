/*
 * Pairs players within one process for two-player real-time rooms. A client calls into its
 * LocalRealTimeLobby, which changes the waiting list and the rooms under its mutex, gathers the
 * listener calls as closures, and hands them to Deliver once the lock is released. The usual path
 * is to join, be matched with a waiting client of the same variant, exchange messages and leave.
 * With no client set, RealTimeClient::Current gives one that answers a quick game with a failed
 * connection.
 */
#include "platform/RealTimeMultiplayer.h"

#include <algorithm>

namespace platform {
namespace {
RealTimeClient* g_current = nullptr;
}  // namespace

RealTimeClient& RealTimeClient::Current() {
    if (g_current) return *g_current;
    static NullRealTimeClient none;
    return none;
}
void RealTimeClient::SetCurrent(RealTimeClient* client) { g_current = client; }

// The refusal arrives before this call returns, on the caller's thread.
void NullRealTimeClient::CreateQuickGame(int, int, int, std::weak_ptr<RoomListener> listener) {
    if (auto l = listener.lock()) l->OnRoomConnected(false);
}

// ---------------------------------------------------------------- the local lobby

struct LocalRealTimeLobby::Room {
    // Not owned: a client takes itself out through Leave, at the latest in its destructor.
    std::vector<Client*> members;
    std::vector<RoomParticipant> participants;  // in join order, the same for every member
};

class LocalRealTimeLobby::Client final : public RealTimeClient {
public:
    Client(std::shared_ptr<LocalRealTimeLobby> lobby, RoomParticipant self)
        : lobby_(std::move(lobby)), self_(std::move(self)) {}
    // The lobby holds bare pointers to its clients, so a client must be taken off its lists before
    // it goes.
    ~Client() override { lobby_->Leave(this); }

    void CreateQuickGame(int, int, int variant, std::weak_ptr<RoomListener> listener) override {
        // Stored before Join, which may find a match at once and then reads listener_ to announce
        // the room.
        listener_ = std::move(listener);
        lobby_->Join(this, variant);
    }
    bool IsRoomConnected() const override { return room_ != nullptr; }
    void LeaveRoom() override { lobby_->Leave(this); }
    void SendMessageToAll(bool, const std::vector<std::uint8_t>& data) override { lobby_->Send(this, data); }
    std::vector<RoomParticipant> GetConnectedParticipants() const override {
        return room_ ? room_->participants : std::vector<RoomParticipant>{};
    }
    std::string GetSelfParticipantId() const override { return self_.participantId; }

    // Shared, so the lobby outlives its clients. The lobby's own pointers back are bare, which
    // avoids an ownership cycle.
    std::shared_ptr<LocalRealTimeLobby> lobby_;
    RoomParticipant self_;
    std::weak_ptr<RoomListener> listener_;
    std::shared_ptr<Room> room_;
    int variant_ = 0;
    // Mirrors presence in the lobby's waiting list, so that a repeated request does not queue the
    // client twice.
    bool waiting_ = false;
};

std::shared_ptr<LocalRealTimeLobby> LocalRealTimeLobby::Make(Post post) {
    // MakeClient uses shared_from_this, which needs the lobby to be owned by a shared_ptr already.
    return std::shared_ptr<LocalRealTimeLobby>(new LocalRealTimeLobby(std::move(post)));
}

std::unique_ptr<RealTimeClient> LocalRealTimeLobby::MakeClient(const std::string& participantId,
                                                               const std::string& displayName) {
    return std::make_unique<Client>(shared_from_this(), RoomParticipant{participantId, displayName});
}

// Without a post function the action runs at once on the calling thread. Call it with mutex_
// released, because a listener may call straight back into the lobby.
void LocalRealTimeLobby::Deliver(std::function<void()> action) {
    if (post_)
        post_(std::move(action));
    else
        action();
}

void LocalRealTimeLobby::Join(Client* client, int variant) {
    std::vector<std::function<void()>> out;
    {
        std::lock_guard lock(mutex_);
        client->variant_ = variant;
        // The list is searched from its oldest entry, skipping the client itself. If A waits for
        // variant 1 and B for variant 2, a client C asking for 2 gets B, and A goes on waiting.
        auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [&](Client* c) { return c != client && c->variant_ == variant; });
        if (it == waiting_.end()) {
            if (!client->waiting_) waiting_.push_back(client);
            client->waiting_ = true;
            return;
        }
        Client* other = *it;
        waiting_.erase(it);
        other->waiting_ = false;
        auto room = std::make_shared<Room>();
        room->members = {other, client};
        room->participants = {other->self_, client->self_};
        for (Client* c : room->members) {
            c->room_ = room;
            const std::string peer = (c == other ? client : other)->self_.participantId;
            // Held weakly because a posted action may run after the listener is gone. It is locked
            // anew before each call, since an earlier call may have released it.
            std::weak_ptr<RoomListener> l = c->listener_;
            out.push_back([l, peer] {
                if (auto s = l.lock()) s->OnRoomSetupProgress(100);
                if (auto s = l.lock()) s->OnPeersConnected({peer});
                if (auto s = l.lock()) s->OnRoomConnected(true);
            });
        }
    }
    for (auto& action : out) Deliver(std::move(action));
}

void LocalRealTimeLobby::Leave(Client* client) {
    std::vector<std::function<void()>> out;
    {
        std::lock_guard lock(mutex_);
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), client), waiting_.end());
        client->waiting_ = false;
        // Moving the pointer out makes leaving happen once: LeaveRoom followed by the destructor
        // finds no room the second time and sends no second notice. A client that was only waiting
        // also stops here, without notice.
        auto room = std::move(client->room_);
        if (!room) return;
        room->members.erase(std::remove(room->members.begin(), room->members.end(), client),
                            room->members.end());
        for (Client* c : room->members) {
            std::weak_ptr<RoomListener> l = c->listener_;
            RoomParticipant gone = client->self_;
            out.push_back([l, gone] {
                if (auto s = l.lock()) s->OnParticipantLeft(gone);
                if (auto s = l.lock()) s->OnPeersDisconnected({gone.participantId});
            });
        }
        // The closure holds the listener and not the client, so it can still run after the client
        // is destroyed.
        std::weak_ptr<RoomListener> self = client->listener_;
        out.push_back([self] {
            if (auto s = self.lock()) s->OnLeftRoom();
        });
    }
    for (auto& action : out) Deliver(std::move(action));
}

void LocalRealTimeLobby::Send(Client* from, std::vector<std::uint8_t> data) {
    std::vector<std::function<void()>> out;
    {
        std::lock_guard lock(mutex_);
        // Outside a room the message is dropped silently.
        if (!from->room_) return;
        for (Client* c : from->room_->members) {
            if (c == from) continue;
            std::weak_ptr<RoomListener> l = c->listener_;
            // Each receiver's closure has its own copy of the bytes, so delivery does not depend
            // on the sender's buffer.
            out.push_back([l, sender = from->self_.participantId, data] {
                if (auto s = l.lock()) s->OnRealTimeMessageReceived(true, sender, data);
            });
        }
    }
    for (auto& action : out) Deliver(std::move(action));
}

}  // namespace platform
