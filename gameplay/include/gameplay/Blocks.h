#pragma once
// The nine plain block kinds: they change only a sprite or a movement rule of CBlock.
#include <string>

#include "gameplay/CBlock.h"

// NORMAL: the band sprite "obj_brick_{0}".
class BoxBlock : public CBlock {
public:
    void SetSprite(int index) override;
};

// LD, LU, RD, RU: right triangles; the collider's shape comes from the template.
class TriangleBlock : public CBlock {
public:
    explicit TriangleBlock(const char* suffix) : suffix_(suffix) {}
    void SetSprite(int index) override;

private:
    std::string suffix_;
};
class LDBlock : public TriangleBlock {
public:
    LDBlock() : TriangleBlock("ld") {}
};
class LUBlock : public TriangleBlock {
public:
    LUBlock() : TriangleBlock("lu") {}
};
class RDBlock : public TriangleBlock {
public:
    RDBlock() : TriangleBlock("rd") {}
};
class RUBlock : public TriangleBlock {
public:
    RUBlock() : TriangleBlock("ru") {}
};

// ROT: a triangle that may turn; its life text turns back so it stays upright.
class RotBlock : public CBlock {
public:
    void SetSprite(int index) override;
    void ChangeOrderInLayer(int layer) override;
    void RotateBlock() override;
};

// FIXED: never descends (it still rises on a revival).
class FixedBlock : public CBlock {
public:
    void SetSprite(int index) override;
    void MoveDown() override {}
    void SetInfo() override {}
    using CBlock::SetInfo;
};

// INFINITYFIXED: an obstacle; hits never damage it, it never descends nor counts.
class InfinityFixedBlock : public CBlock {
public:
    void MoveDown() override {}
    void HitBlock() override {}
    void OnCollision(const engine::ContactInfo&) override {}
    void SetInfo() override {}
    using CBlock::SetInfo;
};

// NONE: an empty cell from the start.
class EmptyBlock : public CBlock {
public:
    void SetInfo() override;
    using CBlock::SetInfo;
    void Show() override;
    void OnCollision(const engine::ContactInfo&) override {}
    void OnTrigger(engine::Hitbox&) override {}
};
