#pragma once
// The game message type the match fuzz target declares: its body is any text.
#include <memory>
#include <string>

#include "Quorvane/MultiPlayer/Match.h"

namespace fuzzmatch {

class Note final : public Quorvane::MultiPlayer::MatchMessage {
public:
    static constexpr const char* kTypeName = "fuzz::Note";
    explicit Note(std::string t) : text(std::move(t)) {}
    std::string TypeName() const override { return kTypeName; }
    std::string Encode() const override { return text; }
    std::string text;
};

inline void Declare() {
    Quorvane::MultiPlayer::MatchImplBase::DeclareMessageType(
        Note::kTypeName, [](std::string_view body) -> Quorvane::MultiPlayer::Object {
            if (body == "refuse") return nullptr;  // a decoder that cannot read its body
            return std::make_shared<Note>(std::string(body));
        });
}

}  // namespace fuzzmatch
