/*
 * Plays a match against an echo of the player, with no network. What is sent returns one second
 * later as if an opponent had sent it, so a ready call leads to play and a rematch answer is
 * matched by the same answer.
 */
#include "Quorvane/MultiPlayer/MatchEditor101.h"

#include "engine/Log.h"

namespace Quorvane::MultiPlayer::Editor {

void MatchEditor101::OpenImpl(int, std::function<void(bool)>) {
    engine::Log::Info("MatchEditor101.OpenImpl");
    Me = {};
    Opponent = {};
    isMaster = true;
    Later([](MatchImplBase& self) { self.OnOpenInternal(true); }, 1.0f);
}

void MatchEditor101::CloseImpl(bool) { engine::Log::Info("MatchEditor101.CloseImpl"); }

void MatchEditor101::SendInternalImpl(std::uint8_t command, const Object& message) {
    engine::Log::Info("MatchEditor101.SendInternalImpl : " + Name(command));
    Later(
        [command, message](MatchImplBase& self) {
            if (static_cast<PACKET>(command) == PACKET::READY) {
                if (auto packet = std::dynamic_pointer_cast<const ReadyPacket>(message)) {
                    self.Me.userData = packet->userData;
                    self.Opponent.userData = packet->userData;
                }
            }
            // FIN is not echoed: this side is the master, and a master drops a FIN that it
            // receives.
            if (static_cast<PACKET>(command) != PACKET::FIN) self.OnRecvInternal(command, message);
        },
        1.0f);
}

}  // namespace Quorvane::MultiPlayer::Editor
