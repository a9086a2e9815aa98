#pragma once
// A dark outline (or a soft glow) around a world text: copies of the text, offset around it,
// that follow its words, size, alignment, order and fade. The copies must be collected before
// the text (earlier siblings) so that at the same sorting order they are drawn under it.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/SceneObject.h"
#include "engine/media/Text.h"

class OutlinedText : public engine::Component {
public:
    engine::Handle<engine::WorldText> text;  // the outlined text, a later sibling of this object
    engine::Color colour{0, 0, 0, 1};
    std::vector<engine::WorldText*> copies;

    // Makes the copies as children of `host` (which has to come before the text's object), at
    // `width` text units around it: eight for an outline, one below for a drop shadow.
    static OutlinedText* Decorate(engine::SceneObject* host, engine::WorldText* target, engine::Color c,
                                  float width, bool shadowOnly = false) {
        auto* o = host->Attach<OutlinedText>();
        o->text = engine::Handle<engine::WorldText>(target);
        o->colour = c;
        const float w = width / engine::WorldText::kUnitsPerWorldUnit;
        const engine::Vec2 ring[8] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                      {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
        const int n = shadowOnly ? 1 : 8;
        for (int i = 0; i < n; ++i) {
            engine::SceneObject* c2 = engine::SceneObject::Create("outline", host);
            const engine::Vec2 d = shadowOnly ? engine::Vec2{0, -1.4f} : ring[i];
            const engine::Vec3 base = target->GetObject()->LocalPosition();
            c2->SetLocalPosition({base.x + d.x * w, base.y + d.y * w, 0});
            o->copies.push_back(c2->Attach<engine::WorldText>());
        }
        o->Sync();
        return o;
    }

    void AfterUpdate() override { Sync(); }
    void OnActivate() override { Sync(); }

private:
    void Sync() {
        engine::WorldText* t = text.Get();
        if (!t) return;
        // Most frames change nothing: the copies are rewritten only when what they follow did.
        const float alpha = colour.a * t->GetColor().a;
        if (synced_ && t->Text() == shownText_ && Same(t->Settings(), shownSettings_) &&
            colour == shownColour_ && t->DrawLayerName() == shownLayer_ && t->DrawOrder() == shownOrder_ &&
            copies.size() == shownCopies_)
            return;
        synced_ = true;
        shownText_ = t->Text();
        shownSettings_ = t->Settings();
        shownColour_ = colour;
        shownLayer_ = t->DrawLayerName();
        shownOrder_ = t->DrawOrder();
        shownCopies_ = copies.size();
        // Colour tags would colour the outline too: the copies draw the plain words.
        std::string words = engine::TextEngine::StripTags(t->Text());
        for (engine::WorldText* c : copies) {
            if (c->Text() != words) c->SetText(words);
            engine::TextSettings s = t->Settings();
            s.richText = false;
            s.color = colour;
            s.color.a = alpha;
            c->Settings() = s;
            c->SetDrawLayerName(t->DrawLayerName());
            c->SetSortingOrder(t->DrawOrder());
        }
    }

    static bool Same(const engine::TextSettings& a, const engine::TextSettings& b) {
        return a.font == b.font && a.fontSize == b.fontSize && a.color == b.color &&
               a.alignment == b.alignment && a.lineSpacing == b.lineSpacing && a.richText == b.richText &&
               a.wrap == b.wrap && a.boxSize == b.boxSize && a.shrinkToFit == b.shrinkToFit &&
               a.minSize == b.minSize && a.maxSize == b.maxSize;
    }

    // What the copies were last given.
    bool synced_ = false;
    std::string shownText_;
    engine::TextSettings shownSettings_;
    engine::Color shownColour_;
    std::string shownLayer_;
    int shownOrder_ = 0;
    std::size_t shownCopies_ = 0;
};
