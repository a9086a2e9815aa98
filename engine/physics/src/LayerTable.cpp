/*
 * Keeps the layer names and a matrix with one row of bits per layer, telling which layers collide.
 * An empty name marks a free layer, which is how Add finds room and why lookups refuse empty
 * names. Changes to the matrix go through IgnoreLayerPair, which keeps it symmetric.
 */
#include "engine/physics/LayerTable.h"

#include "engine/Log.h"

namespace engine {

namespace {
bool InRange(int layer) { return layer >= 0 && layer < kMaxLayers; }
}  // namespace

LayerTable::LayerTable() {
    // All pairs collide until told otherwise. Layer 0 is named, so Add hands out layers from 1.
    matrix_.fill(kAllLayers);
    names_[0] = "Default";
}

void LayerTable::SetName(int layer, std::string_view name) {
    if (!InRange(layer)) {
        Log::Error("physics: layer " + std::to_string(layer) + " out of range");
        return;
    }
    names_[layer] = std::string(name);
}

int LayerTable::Add(std::string_view name) {
    if (name.empty()) return -1;
    // Adding a known name returns its layer, so callers may repeat it freely.
    if (int existing = LayerIndex(name); existing >= 0) return existing;
    for (int i = 0; i < kMaxLayers; ++i) {
        if (names_[i].empty()) {
            names_[i] = std::string(name);
            return i;
        }
    }
    Log::Error("physics: no free layer for \"" + std::string(name) + "\"");
    return -1;
}

int LayerTable::LayerIndex(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < kMaxLayers; ++i)
        if (names_[i] == name) return i;
    return -1;
}

std::string LayerTable::LayerName(int layer) const { return InRange(layer) ? names_[layer] : std::string(); }

LayerBits LayerTable::MaskOf(std::initializer_list<std::string_view> names) const {
    LayerBits mask = 0;
    for (auto n : names) mask |= LayerBit(LayerIndex(n));
    return mask;
}

void LayerTable::IgnoreLayerPair(int a, int b, bool ignore) {
    if (!InRange(a) || !InRange(b)) {
        Log::Error("physics: layer pair out of range");
        return;
    }
    // Both rows are changed, so the answer does not depend on the order of a and b.
    if (ignore) {
        matrix_[a] &= ~LayerBit(b);
        matrix_[b] &= ~LayerBit(a);
    } else {
        matrix_[a] |= LayerBit(b);
        matrix_[b] |= LayerBit(a);
    }
}

// A layer out of range counts as not ignored.
bool LayerTable::IsLayerPairIgnored(int a, int b) const {
    return InRange(a) && InRange(b) && (matrix_[a] & LayerBit(b)) == 0;
}

LayerBits LayerTable::CollisionMask(int layer) const { return InRange(layer) ? matrix_[layer] : 0; }

void LayerTable::SetCollisionMask(int layer, LayerBits mask) {
    if (!InRange(layer)) return;
    // This changes the other layers' rows too: leaving bit 5 out of layer 3's mask also clears bit
    // 3 in row 5.
    for (int other = 0; other < kMaxLayers; ++other)
        IgnoreLayerPair(layer, other, (mask & LayerBit(other)) == 0);
}

}  // namespace engine
