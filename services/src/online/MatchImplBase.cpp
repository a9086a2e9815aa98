/*
 * Implements the match protocol that the back-ends share, together with the binary form of its
 * messages. A match moves from NONE through OPEN, OPENED, READY and PLAY to FIN, then through
 * REMATCH back to OPENED, and Close returns it to NONE from anywhere. Local calls send packets
 * through SendInternalImpl, and back-ends feed incoming ones to OnRecvInternal; both sides check
 * the state before changing it. Ready and rematch complete only when both players have answered,
 * in either order. The master alone ends a match, so the other side has to ask for it.
 */
#include <cstring>
#include <map>
#include <mutex>

#include "Quorvane/Debugger.h"
#include "Quorvane/MultiPlayer/Match.h"
#include "Quorvane/TaskManager.h"
#include "engine/Log.h"

namespace Quorvane::MultiPlayer {
namespace {

using STATE = MatchImplBase::STATE;
using PACKET = MatchImplBase::PACKET;

// A function-local static is built on first use, so a type can be declared during static
// initialisation of another source file.
std::map<std::string, MatchImplBase::Decoder>& Declared() {
    static std::map<std::string, MatchImplBase::Decoder> types;
    return types;
}

std::string ClassName(const Object& o) { return o ? o->TypeName() : "null"; }

// ---------------------------------------------------------------- codec

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first, independent of the machine's own byte order: 300 = 0x12C becomes 2C 01 00
    // 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Layout: one byte of name length, the name, four bytes of body length, the body. A null object is
// the single byte 0, which is why an empty name cannot be written.
void PutObject(std::vector<std::uint8_t>& out, const Object& o) {
    if (!o) {
        out.push_back(0);
        return;
    }
    const std::string name = o->TypeName();
    const std::string body = o->Encode();
    if (name.empty() || name.size() > 255) {
        Debugger::Assert(false, "MatchImplBase.ObjectToByteArray type name of 1 to 255 bytes: " + name);
        // Writing a null object keeps the bytes readable; leaving it out would make the next
        // object take this one's place.
        out.push_back(0);
        return;
    }
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// One object at `at`; advances past it. Ready packets may hold only the other types, so the
// reader never recurses more than one level.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ == size_; }

    // Returns nullopt for malformed bytes and an optional holding a null Object for an encoded
    // null; callers must keep the two apart. After a failure the position may stand in the middle
    // of an object, so the reader is not to be used further.
    std::optional<Object> ReadObject(bool allowReady) {
        if (at_ >= size_) return std::nullopt;
        const std::size_t nameLength = data_[at_++];
        if (nameLength == 0) return Object{};
        // at_ never exceeds size_, so the subtraction cannot wrap. The 4 covers the body length,
        // which is then read without further checks.
        if (size_ - at_ < nameLength + 4) return std::nullopt;
        std::string name(reinterpret_cast<const char*>(data_ + at_), nameLength);
        at_ += nameLength;
        std::uint32_t bodyLength = 0;
        for (int i = 0; i < 4; ++i) bodyLength |= static_cast<std::uint32_t>(data_[at_++]) << (8 * i);
        // Compared with what is left instead of adding bodyLength to at_, so a huge declared
        // length cannot overflow the sum.
        if (size_ - at_ < bodyLength) return std::nullopt;
        std::string_view body(reinterpret_cast<const char*>(data_ + at_), bodyLength);
        at_ += bodyLength;

        // The two built-in types are recognised before the declared ones, so declaring a type
        // under either name has no effect on reading.
        if (name == MatchImplBase::ReadyPacket::kTypeName) {
            if (!allowReady) return std::nullopt;
            // The inner reader sees only the body, so a bad length inside it cannot reach into the
            // bytes that follow. Both objects must be present and fill the body exactly.
            Reader inner(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
            auto user = inner.ReadObject(false);
            if (!user) return std::nullopt;
            auto message = inner.ReadObject(false);
            if (!message || !inner.AtEnd()) return std::nullopt;
            return Object(std::make_shared<MatchImplBase::ReadyPacket>(*user, *message));
        }
        if (name == MatchImplBase::Int32::kTypeName) {
            if (body.size() != 4) return std::nullopt;
            // Assembled unsigned, and each char goes through uint8_t first, because a signed char
            // of 0xFF would otherwise extend into the higher bytes. FE FF FF FF gives -2.
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[i])) << (8 * i);
            return Object(std::make_shared<MatchImplBase::Int32>(static_cast<std::int32_t>(v)));
        }
        auto it = Declared().find(name);
        if (it == Declared().end() || !it->second) return std::nullopt;
        // The body is a view into the received bytes, so a decoder must copy whatever it wants to
        // keep.
        Object decoded = it->second(body);
        // A decoder must give its own type back; anything else is not what was declared.
        if (!decoded || decoded->TypeName() != name) return std::nullopt;
        return decoded;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

// Nests two complete objects, user data first, in the order the Reader expects. Neither may itself
// be a ready packet, as the reader refuses those inside one.
std::string MatchImplBase::ReadyPacket::Encode() const {
    std::vector<std::uint8_t> out;
    PutObject(out, userData);
    PutObject(out, message);
    return std::string(out.begin(), out.end());
}

std::string MatchImplBase::Int32::Encode() const {
    std::vector<std::uint8_t> out;
    PutU32(out, static_cast<std::uint32_t>(value));
    return std::string(out.begin(), out.end());
}

// A second declaration of the same name replaces the first. The receiving side needs the
// declaration, since an undeclared name makes the whole message unreadable; an empty decoder
// counts as undeclared.
void MatchImplBase::DeclareMessageType(const std::string& typeName, Decoder decoder) {
    Declared()[typeName] = std::move(decoder);
}
void MatchImplBase::ForgetDeclaredTypes() { Declared().clear(); }

std::vector<std::uint8_t> MatchImplBase::ObjectToByteArray(const Object& message) {
    std::vector<std::uint8_t> out;
    PutObject(out, message);
    return out;
}

std::optional<Object> MatchImplBase::ByteArrayToObject(const std::vector<std::uint8_t>& data,
                                                       std::size_t offset) {
    // An offset equal to the size passes here and fails in ReadObject, which finds no byte to
    // read.
    if (offset > data.size()) return std::nullopt;
    Reader reader(data.data() + offset, data.size() - offset);
    auto object = reader.ReadObject(true);
    // Bytes left over after the object make the message invalid as a whole.
    if (!object || !reader.AtEnd()) return std::nullopt;
    return object;
}

// ---------------------------------------------------------------- names and state

const char* MatchImplBase::Name(STATE state) {
    switch (state) {
        case STATE::NONE: return "NONE";
        case STATE::OPEN: return "OPEN";
        case STATE::OPENED: return "OPENED";
        case STATE::READY: return "READY";
        case STATE::PLAY: return "PLAY";
        case STATE::FIN: return "FIN";
        case STATE::REMATCH: return "REMATCH";
    }
    return "?";
}

std::string MatchImplBase::Name(std::uint8_t command) {
    switch (static_cast<PACKET>(command)) {
        case PACKET::READY: return "READY";
        case PACKET::PLAY: return "PLAY";
        case PACKET::FIN: return "FIN";
        case PACKET::REQFIN: return "REQFIN";
        case PACKET::REMATCH: return "REMATCH";
    }
    // A command byte from the network can be any number, so an unknown one is shown as its value.
    return std::to_string(command);
}

// Only logs and stores; whether a transition is allowed is up to the callers.
void MatchImplBase::SetState(STATE state) {
    engine::Log::Info(std::string("Match101.Set state called : ") + Name(state_) + "->" + Name(state));
    state_ = state;
}

void MatchImplBase::Later(std::function<void(MatchImplBase&)> action, float seconds) {
    // Held weakly, so a pending action neither keeps the match alive nor touches a destroyed one.
    // The match must be owned by a shared_ptr, otherwise the weak pointer is empty and the action
    // is dropped silently.
    std::weak_ptr<MatchImplBase> weak = weak_from_this();
    auto run = [weak, action = std::move(action)] {
        if (auto self = weak.lock()) action(*self);
    };
    if (seconds > 0)
        TaskManager::DoSecondsAfter(std::move(run), seconds);
    else
        TaskManager::DoNextFrame(std::move(run), 1);
}

void MatchImplBase::OpenImpl(int, std::function<void(bool)>) {
    Debugger::Assert(false, "MatchImplBase.OpenImpl called");
}
void MatchImplBase::CloseImpl(bool) { Debugger::Assert(false, "MatchImplBase.CloseImpl called"); }
void MatchImplBase::SendInternalImpl(std::uint8_t, const Object&) {
    Debugger::Assert(false, "MatchImplBase.SendInternalImpl called");
}

// ---------------------------------------------------------------- own operations

void MatchImplBase::Open(int variant, std::function<void(bool)> callback) {
    Debugger::Assert(callback != nullptr, "Match101.Open callback is null");
    if (state_ != STATE::NONE) {
        // A second open would throw away the running match; this one is refused instead.
        Debugger::Assert(false, std::string("Match101.Open state:") + Name(state_));
        if (callback) callback(false);
        return;
    }
    openCallback = callback;
    // Set before OpenImpl, so that a back-end answering from within that call finds the state
    // OnOpenInternal requires.
    SetState(STATE::OPEN);
    OpenImpl(variant, std::move(callback));
}

void MatchImplBase::OnOpenInternal(bool success) {
    if (state_ != STATE::OPEN) {
        // Closed (or opened) meanwhile: a late answer must not reopen the match.
        Debugger::Assert(false, std::string("Match101.OnOpenInternal state: ") + Name(state_));
        return;
    }
    Debugger::Assert(openCallback != nullptr, "MatchImplBase.OnOpenInternal : openCallback is null");
    SetState(success ? STATE::OPENED : STATE::NONE);
    // Taken out before the call: the state is settled by now, and a callback that opens again
    // after a failure can store a new callback without losing it.
    auto cb = std::exchange(openCallback, nullptr);
    if (cb) cb(success);
}

// Announces this player as ready. Whoever is second to be ready starts the play: here if the
// opponent's packet came first, otherwise in OnRecvInternal when it arrives. The callback receives
// the opponent's data in both cases.
void MatchImplBase::Ready(Object userData, Object readyMessage, Match::ReadyCallback callback) {
    if (state_ != STATE::OPENED && state_ != STATE::READY) {
        Debugger::Assert(false, std::string("Match101.Ready state:") + Name(state_));
        return;
    }
    Debugger::Log(std::string("Match101.Ready called ") + Name(state_));
    Me.userData = userData;
    Me.ready = true;
    SendInternal(static_cast<std::uint8_t>(PACKET::READY),
                 std::make_shared<ReadyPacket>(userData, readyMessage));
    SetState(STATE::READY);
    readyCallback = std::move(callback);
    if (Opponent.ready) {
        Debugger::Assert(readyCallback != nullptr, "Match101.Ready callback is null");
        // Play begins at once but the callback waits for the next frame, so it does not run inside
        // the caller's Ready. A Close in between clears readyCallback, and the action then does
        // nothing.
        SetState(STATE::PLAY);
        Later(
            [](MatchImplBase& self) {
                auto cb = std::exchange(self.readyCallback, nullptr);
                if (cb) cb(self.Opponent, self.opponentReadyMessage);
            },
            0);
    }
}

void MatchImplBase::Send(Object message) {
    if (state_ != STATE::PLAY) {
        Debugger::Assert(false, std::string("Match101.Send state is not PLAY : ") + Name(state_));
        return;
    }
    SendInternal(static_cast<std::uint8_t>(PACKET::PLAY), message);
}

void MatchImplBase::SendInternal(std::uint8_t command, const Object& message) {
    Debugger::Log("Match101.Send : cmd(" + std::to_string(command) + "), msg type" + ClassName(message));
    SendInternalImpl(command, message);
}

void MatchImplBase::Fin(Object finalPacket) {
    if (state_ != STATE::PLAY) {
        Debugger::Assert(false, std::string("Match101.Fin state is not PLAY : ") + Name(state_));
        return;
    }
    Debugger::Log(std::string("Match101.Fin isMaster(") + (isMaster ? "True" : "False") + "), pkt(" +
                  ClassName(finalPacket) + ")");
    // The master tells the opponent and ends its own side at once. The other player only sends a
    // request and stays in PLAY until the master's FIN arrives, so both sides finish with the
    // packet the master chose.
    if (isMaster) {
        SendInternal(static_cast<std::uint8_t>(PACKET::FIN), finalPacket);
        FinInternal(finalPacket);
    } else {
        SendInternal(static_cast<std::uint8_t>(PACKET::REQFIN), finalPacket);
    }
}

void MatchImplBase::FinInternal(Object finalPacket) {
    if (state_ != STATE::PLAY) {
        Debugger::Assert(false, std::string("Match101.FinInternal state is not PLAY : ") + Name(state_));
        return;
    }
    // The state changes before the event, so a listener may call ReMatch directly.
    SetState(STATE::FIN);
    OnFin.Invoke(finalPacket);
}

void MatchImplBase::ReMatch(bool answer, std::function<void(bool)> callback) {
    if (state_ != STATE::FIN) {
        Debugger::Assert(false, std::string("Match101.ReMatch , state ") + Name(state_));
        if (callback) callback(false);
        return;
    }
    Debugger::Log(std::string("Match101.ReMatch , state ") + Name(state_));
    SetState(STATE::REMATCH);
    // 1 means yes and 2 means no; 0 is kept for "not answered yet".
    Me.rematchAnswer = answer ? 1 : 2;
    rematchCallback = std::move(callback);
    SendInternal(static_cast<std::uint8_t>(PACKET::REMATCH), std::make_shared<Int32>(Me.rematchAnswer));
    // If the opponent answered while this side was still in FIN, nothing more will arrive, so the
    // rematch is settled here.
    if (Opponent.rematchAnswer == 1 || Opponent.rematchAnswer == 2) FinishRematch();
}

// Needs both answers. Answers 1 and 1 give true; 1 and 2 give false. Either way the state returns
// to OPENED, and the connection is kept.
void MatchImplBase::FinishRematch() {
    const bool result = Me.rematchAnswer == 1 && Opponent.rematchAnswer == 1;
    SetState(STATE::OPENED);
    // Clears the answers and ready flags before the callback, which may call Ready straight away;
    // clearing them later would wipe that new ready flag.
    InitUser();
    auto cb = std::exchange(rematchCallback, nullptr);
    if (cb) cb(result);
}

void MatchImplBase::Close(bool opponent) {
    Debugger::Log(std::string("Match101.Close called ") + Name(state_));
    if (state_ == STATE::NONE) return;
    // Set first, so that a Close called again from a callback, a listener or the back-end returns
    // at the check above and the event is raised once.
    state_ = STATE::NONE;
    auto open = std::exchange(openCallback, nullptr);
    readyCallback = nullptr;
    rematchCallback = nullptr;
    // Only a pending open is told false. Pending ready and rematch callbacks are dropped unheard,
    // and their callers learn of the end through OnClose.
    if (open) open(false);
    OnClose.Invoke(opponent);
    CloseImpl(opponent);
}

// Resets the per-round fields only; both players' userData stays.
void MatchImplBase::InitUser() {
    Me.ready = false;
    Me.rematchAnswer = 0;
    Opponent.ready = false;
    Opponent.rematchAnswer = 0;
}

// ---------------------------------------------------------------- the opponent's packets

void MatchImplBase::OnRecvInternal(std::uint8_t command, const Object& message) {
    Debugger::Log("Match101.OnRecvInternal : " + Name(command));
    // Each case drops what the protocol does not allow here, before anything changes.
    auto drop = [](const std::string& why) { Debugger::Assert(false, why); };
    switch (static_cast<PACKET>(command)) {
        case PACKET::READY: {
            auto packet = std::dynamic_pointer_cast<const ReadyPacket>(message);
            if (!packet) return drop("OnRealTimeMessageReceived.packet is null:" + ClassName(message));
            if (state_ != STATE::OPENED && state_ != STATE::READY)
                return drop(std::string("OnRealTimeMessageReceived opened nor ready") + Name(state_));
            // One ready per round: a second packet would replace the data that the callback may
            // already have received.
            if (Opponent.ready) return drop("OnRealTimeMessageReceived.PACKET.READY twice");
            Opponent.ready = true;
            Opponent.userData = packet->userData;
            // Kept for the case where this player is not ready yet; Ready hands it to the callback
            // later.
            opponentReadyMessage = packet->message;
            if (Me.ready) {
                Debugger::Assert(readyCallback != nullptr, "OnRealTimeMessageReceived.readycallback is null");
                SetState(STATE::PLAY);
                auto cb = std::exchange(readyCallback, nullptr);
                if (cb) cb(Opponent, packet->message);
            }
            return;
        }
        case PACKET::PLAY:
            if (state_ != STATE::PLAY)
                return drop(std::string("Match101.OnRecv PLAY outside play : ") + Name(state_));
            OnRecv.Invoke(message);
            return;
        case PACKET::FIN:
            // The master is the one that sends FIN, so receiving it means that the two sides
            // disagree about the roles.
            if (isMaster) return drop("Match101.OnRecv FIN reached the master");
            if (state_ != STATE::PLAY)
                return drop(std::string("Match101.FinInternal state is not PLAY : ") + Name(state_));
            FinInternal(message);
            return;
        case PACKET::REQFIN:
            if (!isMaster) return drop("Match101.OnRecv REQFIN reached a non-master");
            if (state_ != STATE::PLAY) {
                // Only a warning, because this happens in normal play: the master can end the
                // match while the other side's request is still on its way.
                engine::Log::Warning(
                    std::string("Match101.OnRealTimeMessageReceived : packet.reqfin dupplicated") +
                    Name(state_));
                return;
            }
            // Runs the master's own path, which sends FIN back with the requested packet and then
            // ends the match on this side.
            Fin(message);
            return;
        case PACKET::REMATCH: {
            // FIN is allowed as well as REMATCH, because the opponent may answer before this
            // player has.
            if (state_ != STATE::FIN && state_ != STATE::REMATCH)
                return drop(std::string("MatchImplBase.OnRecv[Packet.REMATCH] state ") + Name(state_));
            auto answer = std::dynamic_pointer_cast<const Int32>(message);
            if (!answer) return drop("MatchImplBase.OnRecv[Packet.REMATCH] payload " + ClassName(message));
            if (answer->value != 1 && answer->value != 2)
                return drop("MatchImplBase.OnRecv[Packet.REMATCH] Recieve message must 1 or 2,msg is" +
                            std::to_string(answer->value));
            if (Opponent.rematchAnswer != 0)
                return drop("MatchImplBase.OnRecv[Packet.REMATCH] answered twice");
            Opponent.rematchAnswer = answer->value;
            // This player has not answered yet; the stored answer waits for ReMatch, which then
            // finishes the exchange.
            if (Me.rematchAnswer == 0) return;
            FinishRematch();
            return;
        }
    }
    // Reached only for bytes that match no case, since every case above returns.
    drop("Match101.OnReceive Unknown command : " + std::to_string(command));
}

}  // namespace Quorvane::MultiPlayer
