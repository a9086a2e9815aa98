/*
 * Runs a two-player match over a real-time room client. Opening asks for a quick game; once the
 * room connects, both sides derive the same master from the participant order, and the base class
 * takes over the protocol. Outgoing objects become packets of one command byte plus an encoded
 * payload, and incoming ones are checked for sender and type before OnRecvInternal sees them. Room
 * departures end in Close.
 */
#include "Quorvane/MultiPlayer/MatchGPGS101.h"

#include "Quorvane/Debugger.h"

namespace Quorvane::MultiPlayer::GPGS {

// The room listener the client holds weakly; it forwards to its match while that lives.
class MatchGPGS101::Listener final : public platform::RoomListener {
public:
    // The raw back pointer is valid only while the match lives. The match clears it in its
    // destructor, after which the calls do nothing.
    explicit Listener(MatchGPGS101* owner) : match(owner) {}
    void OnRoomSetupProgress(float percent) override {
        if (match) match->OnRoomSetupProgress(percent);
    }
    void OnRoomConnected(bool success) override {
        if (match) match->OnRoomConnected(success);
    }
    void OnLeftRoom() override {
        if (match) match->OnLeftRoom();
    }
    void OnParticipantLeft(const platform::RoomParticipant& p) override {
        if (match) match->OnParticipantLeft(p);
    }
    void OnPeersConnected(const std::vector<std::string>& ids) override {
        if (match) match->OnPeersConnected(ids);
    }
    void OnPeersDisconnected(const std::vector<std::string>& ids) override {
        if (match) match->OnPeersDisconnected(ids);
    }
    void OnRealTimeMessageReceived(bool reliable, const std::string& sender,
                                   const std::vector<std::uint8_t>& data) override {
        if (match) match->OnRealTimeMessageReceived(reliable, sender, data);
    }
    MatchGPGS101* match;
};

MatchGPGS101::MatchGPGS101(platform::RealTimeClient* client)
    : client_(client), listener_(std::make_shared<Listener>(this)) {}

// The client may be holding the listener during a call at this moment, so it can outlive the
// match; clearing the pointer cuts the way back.
MatchGPGS101::~MatchGPGS101() { listener_->match = nullptr; }

// A client given to the constructor wins; otherwise the current one is looked up on every call.
platform::RealTimeClient& MatchGPGS101::Client() const {
    return client_ ? *client_ : platform::RealTimeClient::Current();
}

void MatchGPGS101::QuickGame() { Client().CreateQuickGame(1, 1, gameVariant, listener_); }

// The callback is ignored here because the base class has already stored it. The result goes back
// through OnOpenInternal.
void MatchGPGS101::OpenImpl(int variant, std::function<void(bool)>) {
    gameVariant = variant;
    if (Client().IsRoomConnected()) Client().LeaveRoom();
    QuickGame();
}

// Continues an open that is waiting for sign-in. Outside OPEN there is nothing to continue, so the
// answer is refused.
void MatchGPGS101::OnAuthenticated(bool success) {
    Debugger::Log(std::string("MatchGPGS101.OnAuthenticated : ") + (success ? "True" : "False"));
    if (State() != STATE::OPEN) {
        Debugger::Assert(false, std::string("MatchGPGS101.OnAuthenticated state:") + Name(State()));
        return;
    }
    if (!success)
        OnOpenInternal(false);
    else
        QuickGame();
}

// Close has already set the state to NONE, so an OnLeftRoom that follows from leaving does not
// close a second time.
void MatchGPGS101::CloseImpl(bool) {
    Debugger::Log("MatchGPGS101.CloseImpl called");
    Client().LeaveRoom();
}

void MatchGPGS101::SendInternalImpl(std::uint8_t command, const Object& message) {
    // Byte 0 is the command and the object starts at byte 1, which is the offset the receiving
    // side passes to ByteArrayToObject.
    std::vector<std::uint8_t> packet{command};
    auto payload = ObjectToByteArray(message);
    packet.insert(packet.end(), payload.begin(), payload.end());
    Client().SendMessageToAll(true, packet);
}

void MatchGPGS101::OnRoomSetupProgress(float percent) {
    Debugger::Log("MatchGPGS101.OnRoomSetupProgress : " + std::to_string(percent));
}

void MatchGPGS101::OnRoomConnected(bool success) {
    Debugger::Log(std::string("MatchGPGS101.OnRoomConnected : ") + (success ? "True" : "False"));
    // A room that connects after the match was closed is ignored; its answer would find no open to
    // complete.
    if (State() != STATE::OPEN) return;
    if (success) {
        // The first participant in the client's order is the master; both sides see one order.
        Me = {};
        Opponent = {};
        opponentId_.clear();
        // With the order [A, B], A finds itself first and becomes master with B as opponent, while
        // B finds itself second and takes A. Both sides agree without exchanging a message.
        const auto participants = Client().GetConnectedParticipants();
        const std::string self = Client().GetSelfParticipantId();
        bool elected = false;
        if (participants.size() != 2) {
            Debugger::Assert(false, "MatchGPGS101.OnRoomConencted participant length not 2: " +
                                        std::to_string(participants.size()));
        } else if (participants[0].participantId == self) {
            isMaster = true;
            opponentId_ = participants[1].participantId;
            elected = true;
        } else if (participants[1].participantId == self) {
            isMaster = false;
            opponentId_ = participants[0].participantId;
            elected = true;
        } else {
            Debugger::Assert(false, "MatchGPGS101.OnRoomConencted any match " + self + "," +
                                        participants[0].participantId + "," + participants[1].participantId);
        }
        if (!elected || opponentId_.empty() || opponentId_ == self) {
            // Without an agreed master neither side could end the match: the open fails.
            opponentId_.clear();
            // The open fails before the room is left: with the state back at NONE, a resulting
            // OnLeftRoom raises no extra close event.
            OnOpenInternal(false);
            Client().LeaveRoom();
            return;
        }
        Debugger::Log(std::string("MatchGPGS101.OnRoomConencted IsMaster set : ") +
                      (isMaster ? "True" : "False"));
    }
    OnOpenInternal(success);
}

void MatchGPGS101::OnLeftRoom() {
    Debugger::Log("MatchGPGS101.OnLeftRoom");
    // Leaving a room is reported as this side's own close, hence false. The state check skips the
    // echo of a Close that is already done.
    if (State() != STATE::NONE) Close(false);
}

void MatchGPGS101::OnParticipantLeft(const platform::RoomParticipant& participant) {
    Debugger::Log("MatchGPGS101.OnParticipantLeft : " + participant.displayName);
    // The client may report one departure here and in OnPeersDisconnected as well. The second
    // Close finds the state NONE and returns without another event.
    Close(true);
}

void MatchGPGS101::OnPeersConnected(const std::vector<std::string>& participantIds) {
    Debugger::Log("MatchGPGS101.OnPeersConnected : " + std::to_string(participantIds.size()));
}

void MatchGPGS101::OnPeersDisconnected(const std::vector<std::string>& participantIds) {
    Debugger::Log("MatchGPGS101.OnPeersDisconnected : " + std::to_string(participantIds.size()));
    Close(true);
}

void MatchGPGS101::OnRealTimeMessageReceived(bool isReliable, const std::string& senderId,
                                             const std::vector<std::uint8_t>& data) {
    Debugger::Log("MatchGPGS101.OnRealTimeMessageReceived : cmd(" +
                  (data.empty() ? std::string("none") : std::to_string(data[0])) + ") isReliable(" +
                  (isReliable ? "True" : "False") + ") senderId(" + senderId + ") dateLen(" +
                  std::to_string(data.size()) + ")");
    if (data.empty()) return Debugger::Assert(false, "MatchGPGS101.OnRealTimeMessageReceived empty packet");
    // The opponent is known only after a successful election, so messages before that, or from any
    // other sender, are dropped.
    if (opponentId_.empty() || senderId != opponentId_)
        return Debugger::Assert(false,
                                "MatchGPGS101.OnRealTimeMessageReceived not from the opponent: " + senderId);
    // An empty optional means that the payload is unreadable. A valid null object is a different
    // result and is passed on.
    auto message = ByteArrayToObject(data, 1);
    if (!message)
        return Debugger::Assert(false,
                                "MatchGPGS101.OnRealTimeMessageReceived payload of no declared type, cmd(" +
                                    std::to_string(data[0]) + ")");
    OnRecvInternal(data[0], *message);
}

}  // namespace Quorvane::MultiPlayer::GPGS
