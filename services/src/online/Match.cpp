/*
 * Gives the game one static entry point to whichever match back-end is active. Calls are passed on
 * to that back-end, and its receive, finish and close events are raised again on the static events
 * here, so game listeners survive a change of back-end. SetActive must come first: operations
 * assert without a back-end, while the plain queries answer false, empty or null.
 */
#include "Quorvane/MultiPlayer/Match.h"

#include "Quorvane/Debugger.h"

namespace Quorvane::MultiPlayer {
namespace {

// The listener ids belong to impl and mean nothing to another back-end, so they are replaced
// together with it.
struct Active {
    std::shared_ptr<MatchImplBase> impl;
    int recvId = 0, finId = 0, closeId = 0;
};
Active g_active;

MatchImplBase* Impl() {
    Debugger::Assert(g_active.impl != nullptr, "Match: no back-end is active");
    return g_active.impl.get();
}

}  // namespace

engine::ui::Event<Object> Match::OnSend;
engine::ui::Event<Object> Match::OnRecv;
engine::ui::Event<Object> Match::OnFin;
engine::ui::Event<bool> Match::OnClose;

void Match::SetActive(std::shared_ptr<MatchImplBase> backEnd) {
    Debugger::Log("Match.SetActive : " + (backEnd ? backEnd->TypeName() : std::string("null")));
    // The old back-end may live on through other owners; without the removal its events would
    // still reach the game.
    if (auto& old = g_active.impl) {
        old->OnRecv.RemoveListener(g_active.recvId);
        old->OnFin.RemoveListener(g_active.finId);
        old->OnClose.RemoveListener(g_active.closeId);
    }
    g_active = {};
    g_active.impl = std::move(backEnd);
    if (auto& impl = g_active.impl) {
        g_active.recvId = impl->OnRecv.AddListener(&Match::FireOnRecv);
        g_active.finId = impl->OnFin.AddListener(&Match::FireOnFin);
        g_active.closeId = impl->OnClose.AddListener(&Match::FireOnClose);
    }
}

std::shared_ptr<MatchImplBase> Match::Active() { return g_active.impl; }

// Without a back-end the callback still hears false, so a caller waiting for it is not left
// hanging.
void Match::Open(int variant, std::function<void(bool)> callback) {
    gameVariant = variant;
    if (auto* impl = Impl())
        impl->Open(variant, std::move(callback));
    else if (callback)
        callback(false);
}

void Match::Ready(Object userData, Object readyMessage, ReadyCallback callback) {
    if (auto* impl = Impl()) impl->Ready(std::move(userData), std::move(readyMessage), std::move(callback));
}

void Match::Send(Object message) {
    auto* impl = Impl();
    if (!impl) return;
    // Read before sending, because the send itself may change the state. OnSend then reports only
    // messages that were sent in play.
    const bool playing = impl->State() == MatchImplBase::STATE::PLAY;  // else refused, with its check
    impl->Send(message);
    if (playing && OnSend.ListenerCount() > 0) OnSend.Invoke(message);
}

void Match::Fin(Object finalPacket) {
    if (auto* impl = Impl()) impl->Fin(std::move(finalPacket));
}

void Match::ReMatch(bool answer, std::function<void(bool)> callback) {
    if (auto* impl = Impl())
        impl->ReMatch(answer, std::move(callback));
    else if (callback)
        callback(false);
}

void Match::Close(bool opponent) {
    if (auto* impl = Impl()) impl->Close(opponent);
}

void Match::InitUser() {
    if (auto* impl = Impl()) impl->InitUser();
}

bool Match::IsOpen() { return g_active.impl && g_active.impl->IsOpen(); }
bool Match::IsMaster() { return g_active.impl && g_active.impl->isMaster; }
void Match::SetIsMaster(bool master) {
    if (auto* impl = Impl()) impl->isMaster = master;
}
std::string Match::TypeName() { return g_active.impl ? g_active.impl->TypeName() : std::string(); }
// The pointer reaches into the active back-end and holds no ownership, so it must not be kept
// across SetActive.
const Match::User* Match::Me() { return g_active.impl ? &g_active.impl->Me : nullptr; }
const Match::User* Match::Opponent() { return g_active.impl ? &g_active.impl->Opponent : nullptr; }

void Match::FireOnRecv(Object message) {
    if (OnRecv.ListenerCount() > 0) OnRecv.Invoke(std::move(message));
}
void Match::FireOnFin(Object message) {
    if (OnFin.ListenerCount() > 0) OnFin.Invoke(std::move(message));
}
void Match::FireOnClose(bool opponent) {
    if (OnClose.ListenerCount() > 0) OnClose.Invoke(opponent);
}

void Match::ResetForTests() {
    // Detaches from the back-end first, while the stored listener ids are still valid.
    SetActive(nullptr);
    OnSend.RemoveAllListeners();
    OnRecv.RemoveAllListeners();
    OnFin.RemoveAllListeners();
    OnClose.RemoveAllListeners();
    gameVariant = 0;
}

}  // namespace Quorvane::MultiPlayer
