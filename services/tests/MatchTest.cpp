// The one-versus-one match: the loop-back that plays its own opponent, two sides of one process
// over the local lobby (each with its own state), the packets that break the protocol and are
// dropped, a room whose master cannot be elected, and the packet codec.
#include "Quorvane/MultiPlayer/Match.h"
#include "Quorvane/MultiPlayer/MatchEditor101.h"
#include "Quorvane/MultiPlayer/MatchGPGS101.h"
#include "Quorvane/TaskManager.h"
#include "ServicesFixture.h"
#include "platform/RealTimeMultiplayer.h"

namespace svctest {
namespace {

using namespace Quorvane::MultiPlayer;
using STATE = MatchImplBase::STATE;
using PACKET = MatchImplBase::PACKET;

// The game's message type of these tests: a line of text.
class Move final : public MatchMessage {
public:
    // The name travels inside each packet and selects the decoder. One test below spells out its
    // 13 characters byte by byte, so a new name has to be changed there too.
    static constexpr const char* kTypeName = "svctest::Move";
    explicit Move(std::string t) : text(std::move(t)) {}
    std::string TypeName() const override { return kTypeName; }
    std::string Encode() const override { return text; }
    std::string text;
};
Object M(const std::string& text) { return std::make_shared<Move>(text); }
// Another type gives its name in angle brackets and null gives "<null>", so an unexpected object
// shows up as a readable mismatch and not as a crash.
std::string TextOf(const Object& o) {
    auto m = std::dynamic_pointer_cast<const Move>(o);
    return m ? m->text : "<" + (o ? o->TypeName() : std::string("null")) + ">";
}
// Builds a packet as it goes over the wire: one command byte, then the encoded payload. The
// command is not checked, which lets tests send values outside the enum.
std::vector<std::uint8_t> Packet(PACKET command, const Object& payload) {
    std::vector<std::uint8_t> p{static_cast<std::uint8_t>(command)};
    auto body = MatchImplBase::ObjectToByteArray(payload);
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// What one side saw.
struct Seen {
    // Left unset until the callback runs, so a test can tell "no answer yet" from an answer of
    // false.
    std::optional<bool> open, rematch;
    std::vector<std::string> recv, fin;
    std::vector<bool> close;
    std::optional<std::string> readyWith;  // the opponent's ready message
    // The listeners keep the address of this object, so it has to stay in place as long as the
    // side can raise events. The same holds for the callbacks made below.
    void Hook(MatchImplBase& side) {
        side.OnRecv.AddListener([this](Object o) { recv.push_back(TextOf(o)); });
        side.OnFin.AddListener([this](Object o) { fin.push_back(TextOf(o)); });
        side.OnClose.AddListener([this](bool b) { close.push_back(b); });
    }
    auto OpenCb() {
        return [this](bool ok) { open = ok; };
    }
    auto ReadyCb() {
        return [this](const Match::User&, const Object& m) { readyWith = TextOf(m); };
    }
    auto RematchCb() {
        return [this](bool ok) { rematch = ok; };
    }
};

class MatchTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        LaunchGame();
        // Without this declaration a received Move would not decode. The body is only a view, so
        // the decoder copies it into a string of its own.
        MatchImplBase::DeclareMessageType(Move::kTypeName, [](std::string_view body) -> Object {
            return std::make_shared<Move>(std::string(body));
        });
    }
    void TearDown() override {
        // Match is a static front, and tests hang listeners on it that capture their local
        // variables by reference; these must not survive the test.
        Match::ResetForTests();
        // The declared types are kept statically as well, so they are cleared for the next test.
        MatchImplBase::ForgetDeclaredTypes();
        ServicesTest::TearDown();
    }
    // Counts 60 frames to a second and adds two to get past the edge: Seconds(1) runs 62 frames.
    void Seconds(float s) { eng->RunFrames(static_cast<int>(s * 60) + 2); }
};

TEST_F(MatchTest, TheLoopBackPlaysAWholeMatchAsItsOwnOpponent) {
    auto side = std::make_shared<Editor::MatchEditor101>();
    // From here on the static Match calls go to this side, while the test reads its state directly
    // through `side`.
    Match::SetActive(side);
    EXPECT_EQ(Match::TypeName(), "Quorvane::MultiPlayer::Editor::MatchEditor101");
    Seen seen;
    std::vector<std::string> sent;
    Match::OnRecv.AddListener([&](Object o) { seen.recv.push_back(TextOf(o)); });
    Match::OnFin.AddListener([&](Object o) { seen.fin.push_back(TextOf(o)); });
    Match::OnSend.AddListener([&](Object o) { sent.push_back(TextOf(o)); });

    Match::Open(3, seen.OpenCb());
    EXPECT_EQ(side->State(), STATE::OPEN);
    // About half a second, too short for the loop-back's answer; the open is still pending and
    // seen.open is unset.
    eng->RunFrames(30);
    EXPECT_FALSE(seen.open);
    Seconds(1);
    EXPECT_EQ(seen.open, true);
    EXPECT_EQ(side->State(), STATE::OPENED);
    EXPECT_TRUE(Match::IsOpen());
    EXPECT_TRUE(Match::IsMaster());
    EXPECT_EQ(Match::gameVariant, 3);

    Match::Ready(M("me"), M("hello"), seen.ReadyCb());
    EXPECT_EQ(side->State(), STATE::READY);
    Seconds(1);
    EXPECT_EQ(side->State(), STATE::PLAY);
    EXPECT_EQ(seen.readyWith, "hello");
    // The loop-back returns the own READY packet as the opponent's, so the opponent carries the
    // user data and the message that were given to Ready.
    EXPECT_EQ(TextOf(Match::Opponent()->userData), "me");

    Match::Send(M("shot 1"));
    // OnSend is raised inside Send, before any frame runs; the echo reaches OnRecv only later.
    EXPECT_EQ(sent, std::vector<std::string>{"shot 1"});
    Seconds(1);
    EXPECT_EQ(seen.recv, std::vector<std::string>{"shot 1"});

    Match::Fin(M("won"));  // the master ends at once; FIN is not echoed
    EXPECT_EQ(side->State(), STATE::FIN);
    EXPECT_EQ(seen.fin, std::vector<std::string>{"won"});
    Seconds(1);
    // Still one entry after another second, so the final packet did not come back as a second one.
    EXPECT_EQ(seen.fin.size(), 1u);

    Match::ReMatch(true, seen.RematchCb());
    EXPECT_EQ(side->State(), STATE::REMATCH);
    Seconds(1);
    EXPECT_EQ(seen.rematch, true);
    EXPECT_EQ(side->State(), STATE::OPENED);
    EXPECT_FALSE(Match::Me()->ready);
    // An agreed rematch clears the ready flag and the answer along with the state, so that the
    // next round cannot start on leftovers of the last one.
    EXPECT_EQ(Match::Opponent()->rematchAnswer, 0);

    // A close while an open is pending answers that open with false.
    Match::Close(false);
    EXPECT_EQ(side->State(), STATE::NONE);
    Match::Close(false);  // in NONE: nothing
    // Cleared so that the false expected below must come from closing the new open, and not from
    // the earlier answer.
    seen.open.reset();
    Match::Open(1, seen.OpenCb());
    Match::Close(false);
    EXPECT_EQ(seen.open, false);
    Seconds(1);  // the loop-back's late answer must not reopen it
    EXPECT_EQ(side->State(), STATE::NONE);
    EXPECT_EQ(seen.open, false);
}

TEST_F(MatchTest, TheOpponentReadyFirstStartsPlayOnTheOwnReady) {
    auto side = std::make_shared<Editor::MatchEditor101>();
    Match::SetActive(side);
    Seen seen;
    Match::Open(0, seen.OpenCb());
    Seconds(1);
    // Hands the packet object straight to the receiving method, past the codec. An early READY is
    // only recorded, and the state stays OPENED until the own Ready.
    side->OnRecvInternal(static_cast<std::uint8_t>(PACKET::READY),
                         std::make_shared<MatchImplBase::ReadyPacket>(M("them"), M("hi")));
    EXPECT_EQ(side->State(), STATE::OPENED);
    EXPECT_TRUE(Match::Opponent()->ready);
    Match::Ready(M("me"), M("mine"), seen.ReadyCb());
    EXPECT_EQ(side->State(), STATE::PLAY);
    EXPECT_FALSE(seen.readyWith);  // on the next frame
    eng->RunFrames(2);
    EXPECT_EQ(seen.readyWith, "hi");
}

// Two devices in one process: each side has its own state, players and master flag.
class TwoSides : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // Given this function, the lobby passes its deliveries through the main-thread queue. That
        // is why the tests below run a few frames after each step before they look at the other
        // side.
        lobby = platform::LocalRealTimeLobby::Make(
            [](std::function<void()> f) { Quorvane::TaskManager::ExecuteOnMainThread(std::move(f)); });
        clientA = lobby->MakeClient("p-a", "Ann");
        clientB = lobby->MakeClient("p-b", "Bo");
        // Each side works on a plain pointer to its client and does not own it.
        a = std::make_shared<GPGS::MatchGPGS101>(clientA.get());
        b = std::make_shared<GPGS::MatchGPGS101>(clientB.get());
        seenA.Hook(*a);
        seenB.Hook(*b);
    }
    void OpenBoth() {
        // The order decides the roles: `a` opens first, is first in the room and becomes the
        // master that later tests count on.
        a->Open(2, seenA.OpenCb());
        b->Open(2, seenB.OpenCb());
        eng->RunFrames(3);
        ASSERT_EQ(seenA.open, true);
        ASSERT_EQ(seenB.open, true);
    }
    // Both sides have to be in OPENED, so it works after OpenBoth and again after an agreed
    // rematch. Side `a` goes first to show that one ready side does not start play.
    void ReadyBoth() {
        a->Ready(M("ann"), M("ready a"), seenA.ReadyCb());
        eng->RunFrames(3);
        EXPECT_EQ(a->State(), STATE::READY);
        EXPECT_EQ(b->State(), STATE::OPENED);  // only the opponent's readiness is recorded
        b->Ready(M("bo"), M("ready b"), seenB.ReadyCb());
        eng->RunFrames(3);
        ASSERT_EQ(a->State(), STATE::PLAY);
        ASSERT_EQ(b->State(), STATE::PLAY);
    }
    // Members are destroyed in reverse order, so keep the lobby and the clients declared before
    // the sides that point to them.
    std::shared_ptr<platform::LocalRealTimeLobby> lobby;
    std::unique_ptr<platform::RealTimeClient> clientA, clientB;
    std::shared_ptr<GPGS::MatchGPGS101> a, b;
    Seen seenA, seenB;
};

TEST_F(TwoSides, PlayEndByTheMasterRematchAndLeave) {
    OpenBoth();
    EXPECT_TRUE(a->isMaster);  // the first in the room
    EXPECT_FALSE(b->isMaster);
    ReadyBoth();
    EXPECT_EQ(seenA.readyWith, "ready b");
    EXPECT_EQ(seenB.readyWith, "ready a");
    EXPECT_EQ(TextOf(a->Opponent.userData), "bo");
    EXPECT_EQ(TextOf(b->Opponent.userData), "ann");

    a->Send(M("a1"));
    b->Send(M("b1"));
    b->Send(M("b2"));
    eng->RunFrames(3);
    EXPECT_EQ(seenA.recv, (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(seenB.recv, std::vector<std::string>{"a1"});

    // The non-master only proposes its final packet; the master's FIN ends both with it.
    b->Fin(M("b wins"));
    // Checked before any frame runs: the proposal has not come back as the master's FIN, so `b` is
    // still playing.
    EXPECT_EQ(b->State(), STATE::PLAY);
    eng->RunFrames(3);
    EXPECT_EQ(a->State(), STATE::FIN);
    EXPECT_EQ(b->State(), STATE::FIN);
    EXPECT_EQ(seenA.fin, std::vector<std::string>{"b wins"});
    EXPECT_EQ(seenB.fin, std::vector<std::string>{"b wins"});

    a->ReMatch(true, seenA.RematchCb());
    eng->RunFrames(3);
    EXPECT_FALSE(seenA.rematch);  // the opponent has not answered
    // The second answer settles it for both: each side has its own yes and the other's, and
    // returns to OPENED.
    b->ReMatch(true, seenB.RematchCb());
    eng->RunFrames(3);
    EXPECT_EQ(seenA.rematch, true);
    EXPECT_EQ(seenB.rematch, true);
    EXPECT_EQ(a->State(), STATE::OPENED);
    EXPECT_EQ(b->State(), STATE::OPENED);
    EXPECT_FALSE(a->Opponent.ready);

    // A second match; the master ends it; one side says no to another.
    ReadyBoth();
    a->Fin(M("a wins"));
    eng->RunFrames(3);
    // The list still holds "b wins" from the first match, so only the last entry is compared.
    EXPECT_EQ(seenB.fin.back(), "a wins");
    // Both still hold true from the first rematch, which would hide a missing answer.
    seenA.rematch.reset();
    seenB.rematch.reset();
    // The refusal comes first and the other side's yes second; one no is enough to give both sides
    // false.
    b->ReMatch(false, seenB.RematchCb());
    a->ReMatch(true, seenA.RematchCb());
    eng->RunFrames(3);
    EXPECT_EQ(seenA.rematch, false);
    EXPECT_EQ(seenB.rematch, false);

    a->Close(false);
    eng->RunFrames(3);
    EXPECT_EQ(seenA.close, std::vector<bool>{false});
    EXPECT_EQ(seenB.close, std::vector<bool>{true});  // the opponent left
    EXPECT_EQ(a->State(), STATE::NONE);
    EXPECT_EQ(b->State(), STATE::NONE);
}

// A peer that speaks raw bytes to side A.
class RawPeer : public MatchTest {
protected:
    // A listener without reactions that lets the peer join the room; it just keeps the raw packets
    // that reach it.
    struct Recorder : platform::RoomListener {
        void OnRoomSetupProgress(float) override {}
        void OnRoomConnected(bool) override {}
        void OnLeftRoom() override {}
        void OnParticipantLeft(const platform::RoomParticipant&) override {}
        void OnPeersConnected(const std::vector<std::string>&) override {}
        void OnPeersDisconnected(const std::vector<std::string>&) override {}
        void OnRealTimeMessageReceived(bool, const std::string&,
                                       const std::vector<std::uint8_t>& d) override {
            packets.push_back(d);
        }
        std::vector<std::vector<std::uint8_t>> packets;
    };
    void SetUp() override {
        MatchTest::SetUp();
        // Without a dispatch function a packet is handled before SendMessageToAll returns, so the
        // checks below need no frames.
        lobby = platform::LocalRealTimeLobby::Make();  // delivered at once
        clientA = lobby->MakeClient("p-a", "Ann");
        peer = lobby->MakeClient("p-z", "Zed");
        a = std::make_shared<GPGS::MatchGPGS101>(clientA.get());
        seen.Hook(*a);
        // Side `a` opens before the peer joins and so becomes the master, which the case of a FIN
        // sent to the master needs.
        a->Open(0, seen.OpenCb());
        peer->CreateQuickGame(1, 1, 0, recorder);
        ASSERT_EQ(seen.open, true);
    }
    // Sends each packet and expects that nothing changed on side A.
    void ExpectDropped(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& cases) {
        for (const auto& [name, bytes] : cases) {
            SCOPED_TRACE(name);
            const STATE before = a->State();
            const bool opponentReady = a->Opponent.ready;
            const int answer = a->Opponent.rematchAnswer;
            // Cleared for each packet, so the assertion line has to come from this one and not
            // from the packet before it.
            engine::Log::ClearRecent();
            peer->SendMessageToAll(true, bytes);
            EXPECT_EQ(a->State(), before);
            EXPECT_EQ(a->Opponent.ready, opponentReady);
            EXPECT_EQ(a->Opponent.rematchAnswer, answer);
            // The lists are not compared with an earlier copy but have to be empty, so a test that
            // has recorded something must clear it before calling this helper.
            EXPECT_TRUE(seen.recv.empty());
            EXPECT_TRUE(seen.fin.empty());
            EXPECT_TRUE(LogHas("[ASSERT]"));
        }
    }
    std::shared_ptr<platform::LocalRealTimeLobby> lobby;
    std::unique_ptr<platform::RealTimeClient> clientA, peer;
    // The lobby's clients take the listener as a weak pointer, so this member is what keeps it
    // alive.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<GPGS::MatchGPGS101> a;
    Seen seen;
};

TEST_F(RawPeer, PacketsThatBreakTheProtocolAreDropped) {
    auto ready = std::make_shared<MatchImplBase::ReadyPacket>(M("z"), M("hi"));
    // The one valid packet: the shortened and lengthened variants are made from its bytes, and it
    // is sent unchanged later to start play.
    auto readyBytes = Packet(PACKET::READY, ready);
    auto truncated = readyBytes;
    truncated.pop_back();
    auto trailing = readyBytes;
    trailing.push_back(0);
    // Each part is valid by itself, but a ready packet may not carry another one as its user data.
    auto nested = Packet(PACKET::READY, std::make_shared<MatchImplBase::ReadyPacket>(ready, nullptr));
    auto undeclared = Packet(PACKET::PLAY, nullptr);
    // Byte 1 is the length of the type name, here 4 for "Evil"; the four zero bytes after the name
    // give a body length of 0. The packet is well formed, and only the type is unknown.
    undeclared[1] = 4;
    undeclared.insert(undeclared.end(), {'E', 'v', 'i', 'l', 0, 0, 0, 0});
    ExpectDropped({
        {"empty", {}},
        {"unknown command", Packet(static_cast<PACKET>(9), M("x"))},
        {"ready with an integer", Packet(PACKET::READY, std::make_shared<MatchImplBase::Int32>(1))},
        {"ready cut short", truncated},
        {"ready with bytes after it", trailing},
        {"ready inside ready", nested},
        {"type nobody declared", undeclared},
        {"body length past the end",
         {2, 13, 's', 'v', 'c', 't', 'e', 's', 't', ':', ':', 'M', 'o', 'v', 'e', 0xff, 0xff, 0xff, 0xff}},
        {"play before play", Packet(PACKET::PLAY, M("early"))},
        {"fin sent to the master", Packet(PACKET::FIN, M("i win"))},
        {"rematch before the end", Packet(PACKET::REMATCH, std::make_shared<MatchImplBase::Int32>(1))},
    });
    // A valid READY still works after all of that.
    a->Ready(M("ann"), M("ready a"), seen.ReadyCb());
    // The own Ready came first, so this packet moves the side on to PLAY at once. It is the same
    // READY that counts as a duplicate in the next list.
    peer->SendMessageToAll(true, readyBytes);
    ASSERT_EQ(a->State(), STATE::PLAY);
    EXPECT_EQ(seen.readyWith, "hi");
    ExpectDropped({
        {"ready twice", readyBytes},
        {"rematch during play", Packet(PACKET::REMATCH, std::make_shared<MatchImplBase::Int32>(1))},
    });
    a->Fin(M("a wins"));
    // The master's own Fin has just recorded "a wins", and ExpectDropped requires an empty list.
    seen.fin.clear();
    ExpectDropped({
        {"rematch answer 0", Packet(PACKET::REMATCH, std::make_shared<MatchImplBase::Int32>(0))},
        {"rematch answer 7", Packet(PACKET::REMATCH, std::make_shared<MatchImplBase::Int32>(7))},
        {"rematch with text", Packet(PACKET::REMATCH, M("yes"))},
        {"play after the end", Packet(PACKET::PLAY, M("late"))},
    });
    // A packet from someone who is not the opponent.
    a->OnRealTimeMessageReceived(true, "p-stranger",
                                 Packet(PACKET::REMATCH, std::make_shared<MatchImplBase::Int32>(1)));
    EXPECT_EQ(a->Opponent.rematchAnswer, 0);
    // A late duplicate REQFIN at a master that has ended is only a warning.
    engine::Log::ClearRecent();
    // Unlike the cases above, this is an expected race: the peer may have proposed an end before
    // it saw the master's, so the state stays FIN.
    peer->SendMessageToAll(true, Packet(PACKET::REQFIN, M("again")));
    EXPECT_TRUE(LogHas("packet.reqfin dupplicatedFIN"));
    EXPECT_EQ(a->State(), STATE::FIN);
}

// A room from which no master can be agreed fails the open and is left.
TEST_F(MatchTest, AFailedElectionFailsTheOpen) {
    // Stands in for the platform: it keeps the listener, returns a fixed list of participants and
    // counts the calls to LeaveRoom, so the test controls what the election sees.
    struct FakeClient : platform::RealTimeClient {
        std::weak_ptr<platform::RoomListener> listener;
        std::vector<platform::RoomParticipant> participants;
        int left = 0;
        void CreateQuickGame(int, int, int, std::weak_ptr<platform::RoomListener> l) override {
            listener = l;
        }
        bool IsRoomConnected() const override { return false; }
        void LeaveRoom() override { ++left; }
        void SendMessageToAll(bool, const std::vector<std::uint8_t>&) override {}
        std::vector<platform::RoomParticipant> GetConnectedParticipants() const override {
            return participants;
        }
        std::string GetSelfParticipantId() const override { return "me"; }
    };
    struct Case {
        std::string name;
        std::vector<std::string> ids;
        bool opens, master;
    };
    // An election needs exactly two participants, and exactly one of them must be this device; the
    // first in the list is then the master.
    const std::vector<Case> cases = {
        {"first is this device", {"me", "you"}, true, true},
        {"second is this device", {"you", "me"}, true, false},
        {"alone", {"me"}, false, false},
        {"three", {"me", "you", "them"}, false, false},
        {"neither is this device", {"you", "them"}, false, false},
        {"this device twice", {"me", "me"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClient client;
        for (auto& id : c.ids) client.participants.push_back({id, id});
        // The side points to a client on the stack. It is declared after the client, so it is
        // destroyed first.
        auto side = std::make_shared<GPGS::MatchGPGS101>(&client);
        std::optional<bool> open;
        side->Open(0, [&](bool ok) { open = ok; });
        // The client holds only a weak pointer, so this shows that something still owns the
        // listener before lock() is used.
        ASSERT_FALSE(client.listener.expired());
        // Reports the connection by hand; the election runs inside this call, and its outcome can
        // be checked right after it.
        client.listener.lock()->OnRoomConnected(true);
        EXPECT_EQ(open, c.opens);
        EXPECT_EQ(side->State(), c.opens ? STATE::OPENED : STATE::NONE);
        // A failed election leaves the room exactly once, while a successful one stays in it.
        EXPECT_EQ(client.left, c.opens ? 0 : 1);
        if (c.opens) {
            EXPECT_EQ(side->isMaster, c.master);
        }
    }
}

TEST_F(MatchTest, OwnCallsOutOfTurnAreRefused) {
    auto side = std::make_shared<Editor::MatchEditor101>();
    Match::SetActive(side);
    Seen seen;
    std::vector<std::string> sent;
    Match::OnSend.AddListener([&](Object o) { sent.push_back(TextOf(o)); });
    // Nothing is open yet, so these four calls must leave the state at NONE and raise no OnSend.
    Match::Ready(M("me"), M("x"), seen.ReadyCb());
    Match::Send(M("x"));
    Match::Fin(M("x"));
    Match::ReMatch(true, seen.RematchCb());
    EXPECT_EQ(side->State(), STATE::NONE);
    // A refused ReMatch still answers its callback, and at once, so a caller is not left waiting.
    EXPECT_EQ(seen.rematch, false);
    EXPECT_TRUE(sent.empty());
    Match::Open(0, seen.OpenCb());
    std::optional<bool> second;
    // The second open has a variable of its own, which separates its immediate refusal from the
    // pending answer of the first.
    Match::Open(0, [&](bool ok) { second = ok; });
    EXPECT_EQ(second, false);  // the running open goes on
    Seconds(1);
    EXPECT_EQ(seen.open, true);
    EXPECT_EQ(side->State(), STATE::OPENED);
}

TEST_F(MatchTest, TheCodecRestoresEveryTypeWithItsIdentity) {
    // Covers null, an empty body, bytes that are not text, a negative number and a nested packet
    // with a null part. The length 8 is given because a string made from the plain literal would
    // end at its zero byte, after 6 characters.
    const std::vector<Object> objects = {
        nullptr,
        M(""),
        M(std::string("bytes \0\xff", 8)),
        std::make_shared<MatchImplBase::Int32>(-5),
        std::make_shared<MatchImplBase::ReadyPacket>(M("u"), nullptr),
    };
    for (const auto& o : objects) {
        auto bytes = MatchImplBase::ObjectToByteArray(o);
        // Puts one byte in front, like a packet's command, so that decoding has to start at the
        // given offset of 1.
        bytes.insert(bytes.begin(), 2);
        auto back = MatchImplBase::ByteArrayToObject(bytes, 1);
        // The result has two levels: an empty optional means that decoding failed, while an
        // optional holding null is a null object that was decoded correctly.
        ASSERT_TRUE(back);
        ASSERT_EQ(*back == nullptr, o == nullptr);
        if (!o) continue;
        // The objects are new ones, so they are compared by type name and encoded bytes and not by
        // pointer.
        EXPECT_EQ((*back)->TypeName(), o->TypeName());
        EXPECT_EQ((*back)->Encode(), o->Encode());
    }
    MatchImplBase::ForgetDeclaredTypes();  // an undeclared game type no longer decodes
    auto bytes = MatchImplBase::ObjectToByteArray(M("x"));
    EXPECT_FALSE(MatchImplBase::ByteArrayToObject(bytes, 0));
}

}  // namespace
}  // namespace svctest
