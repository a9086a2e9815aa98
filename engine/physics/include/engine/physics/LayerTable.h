#pragma once
// Named collision layers and the matrix of which layers touch. Layer 0 is "Default".
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/physics/PhysicsTypes.h"

namespace engine {

class LayerTable {
public:
    LayerTable();

    // Names `layer` (0..31); an empty name frees it. Out of range: logged, ignored.
    void SetName(int layer, std::string_view name);
    // Existing index of `name`, or the first free layer, now named `name`; -1 when full or empty.
    int Add(std::string_view name);
    // -1 for an unknown name.
    int LayerIndex(std::string_view name) const;
    // Empty for an unnamed or out-of-range layer.
    std::string LayerName(int layer) const;
    // Mask of the named layers; unknown names are left out.
    LayerBits MaskOf(std::initializer_list<std::string_view> names) const;

    // Every pair collides until told otherwise; the matrix is symmetric.
    void IgnoreLayerPair(int a, int b, bool ignore = true);
    bool IsLayerPairIgnored(int a, int b) const;
    // The layers that `layer` collides with.
    LayerBits CollisionMask(int layer) const;
    void SetCollisionMask(int layer, LayerBits mask);

private:
    std::array<std::string, kMaxLayers> names_;
    std::array<LayerBits, kMaxLayers> matrix_;
};

}  // namespace engine
