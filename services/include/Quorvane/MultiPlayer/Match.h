#pragma once
// A real-time match of exactly two players: both agree that they are ready, exchange play
// messages, end with one final packet that both receive, and may agree on a rematch. No game
// screen uses it; a game would pick a back-end and drive the static facade:
//
//   Match::SetActive(std::make_shared<GPGS::MatchGPGS101>());
//   Match::Open(variant, cb) -> Match::Ready(userData, readyMsg, cb) -> Match::Send(msg)...
//   -> Match::Fin(finalPacket) -> Match::ReMatch(yes, cb) or Match::Close(false)
//
// States: NONE -> OPEN -> OPENED -> READY -> PLAY -> FIN -> (REMATCH) -> OPENED; any -> NONE on
// a close. The master (the first participant of the room) arbitrates the end: a non-master's Fin
// only proposes its packet (REQFIN) and the master's FIN ends both sides.
//
// The state, the two players and the master flag belong to a back-end instance, so two sides can
// run in one process. A packet that breaks the protocol (unknown command, a payload that does not
// decode into a declared type, a command the state or the role does not allow) is dropped with a
// failed check and changes nothing. Everything runs on the main thread.
//
// Packet: byte 0 the command (PACKET), then the payload (ObjectToByteArray): a message object as
// [u8 type name length][type name][u32 body length][body], little-endian; a length of 0 is the null
// object. Bodies: a ReadyPacket is two objects (user data, message) of declared or built-in types;
// Int32 is four bytes. A game declares its message types with DeclareMessageType before playing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Event.h"

namespace Quorvane::MultiPlayer {

// An object the match carries for the game; its type name is the key of its decoder.
class MatchMessage {
public:
    virtual ~MatchMessage() = default;
    virtual std::string TypeName() const = 0;
    virtual std::string Encode() const = 0;
};
using Object = std::shared_ptr<const MatchMessage>;

class MatchImplBase;

class Match {
public:
    struct User {
        Object userData;
        bool ready = false;
        int rematchAnswer = 0;  // 0 no answer yet, 1 yes, 2 no
    };
    using ReadyCallback = std::function<void(const User& opponent, const Object& message)>;

    static engine::ui::Event<Object> OnSend;
    static engine::ui::Event<Object> OnRecv;
    static engine::ui::Event<Object> OnFin;
    static engine::ui::Event<bool> OnClose;
    static inline int gameVariant = 0;

    static void SetActive(std::shared_ptr<MatchImplBase> backEnd);
    static std::shared_ptr<MatchImplBase> Active();
    static void Open(int variant, std::function<void(bool)> callback);
    static void Ready(Object userData, Object readyMessage, ReadyCallback callback);
    static void Send(Object message);
    static void Fin(Object finalPacket);
    static void ReMatch(bool answer, std::function<void(bool)> callback);
    static void Close(bool opponent);
    static void InitUser();
    static bool IsOpen();
    static bool IsMaster();
    static void SetIsMaster(bool master);
    static std::string TypeName();
    static const User* Me();  // none without a back-end
    static const User* Opponent();

    static void FireOnRecv(Object message);
    static void FireOnFin(Object message);
    static void FireOnClose(bool opponent);

    static void ResetForTests();
};

class MatchImplBase : public std::enable_shared_from_this<MatchImplBase> {
public:
    enum class STATE { NONE = 0, OPEN = 1, OPENED = 2, READY = 3, PLAY = 4, FIN = 5, REMATCH = 6 };
    enum class PACKET : std::uint8_t { READY = 1, PLAY = 2, FIN = 3, REQFIN = 4, REMATCH = 5 };
    static const char* Name(STATE state);
    static std::string Name(std::uint8_t command);  // the PACKET's name, else the number

    class ReadyPacket final : public MatchMessage {
    public:
        static constexpr const char* kTypeName = "Quorvane::MultiPlayer::MatchImplBase::ReadyPacket";
        ReadyPacket(Object user, Object msg) : userData(std::move(user)), message(std::move(msg)) {}
        std::string TypeName() const override { return kTypeName; }
        std::string Encode() const override;
        Object userData;
        Object message;
    };
    // The rematch answer on the wire.
    class Int32 final : public MatchMessage {
    public:
        static constexpr const char* kTypeName = "System.Int32";
        explicit Int32(std::int32_t v) : value(v) {}
        std::string TypeName() const override { return kTypeName; }
        std::string Encode() const override;
        std::int32_t value;
    };

    // The game's message types: the decoder answers none for a body it cannot read.
    using Decoder = std::function<Object(std::string_view body)>;
    static void DeclareMessageType(const std::string& typeName, Decoder decoder);
    static void ForgetDeclaredTypes();  // tests
    static std::vector<std::uint8_t> ObjectToByteArray(const Object& message);
    // From `offset` to the end; none when the bytes are not one object of a declared type
    // (the null object decodes to an empty Object).
    static std::optional<Object> ByteArrayToObject(const std::vector<std::uint8_t>& data, std::size_t offset);

    virtual ~MatchImplBase() = default;
    virtual std::string TypeName() const = 0;  // the back-end's full class name

    STATE State() const { return state_; }
    void SetState(STATE state);  // logs the change
    bool IsOpen() const { return state_ > STATE::OPEN; }

    void Open(int variant, std::function<void(bool)> callback);
    void OnOpenInternal(bool success);
    void Ready(Object userData, Object readyMessage, Match::ReadyCallback callback);
    void OnRecvInternal(std::uint8_t command, const Object& message);
    void Send(Object message);
    void SendInternal(std::uint8_t command, const Object& message);
    void Fin(Object finalPacket);
    void FinInternal(Object finalPacket);
    void ReMatch(bool answer, std::function<void(bool)> callback);
    void Close(bool opponent);
    void InitUser();

    Match::User Me, Opponent;
    bool isMaster = false;
    Object opponentReadyMessage;
    engine::ui::Event<Object> OnRecv, OnFin;
    engine::ui::Event<bool> OnClose;

protected:
    virtual void OpenImpl(int variant, std::function<void(bool)> callback);
    virtual void CloseImpl(bool opponent);
    virtual void SendInternalImpl(std::uint8_t command, const Object& message);
    // A callback on a later frame that is skipped once this back-end is gone.
    void Later(std::function<void(MatchImplBase&)> action, float seconds);

    std::function<void(bool)> openCallback;
    Match::ReadyCallback readyCallback;
    std::function<void(bool)> rematchCallback;

private:
    void FinishRematch();
    STATE state_ = STATE::NONE;
};

}  // namespace Quorvane::MultiPlayer
