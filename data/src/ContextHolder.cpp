/*
 * Keeps one static list of weak handles to the record holders, so that all live holders can load
 * or save their records in one sweep. A holder adds itself when constructed or copied, and its
 * destruction leaves a dead handle behind until the next prune.
 */
#include "data/ContextHolder.h"

#include <algorithm>

std::vector<engine::Handle<ContextHolderBase>> ContextPool::_instances;
std::size_t ContextPool::pruneAt = 1024;

ContextHolderBase::ContextHolderBase() { ContextPool::Add(this); }

ContextHolderBase::ContextHolderBase(const ContextHolderBase&) : engine::Tracked() { ContextPool::Add(this); }

void ContextPool::Reset() {
    _instances.clear();
    pruneAt = 1024;
}

void ContextPool::Add(ContextHolderBase* holder) {
    if (!holder) return;
    // Holders made outside the tree (copies, temporaries) come and go; drop the dead now and then.
    if (_instances.size() >= pruneAt) {
        Prune();
        // Doubling keeps prunes rare: with 3000 holders alive, the next one waits for 6000
        // entries.
        pruneAt = std::max<std::size_t>(1024, _instances.size() * 2);
    }
    _instances.emplace_back(holder);
}

void ContextPool::Prune() {
    std::erase_if(_instances, [](const engine::Handle<ContextHolderBase>& h) { return !h; });
}

std::vector<engine::Handle<ContextHolderBase>> ContextPool::list() {
    Prune();
    return _instances;
}

std::size_t ContextPool::Count() {
    Prune();
    return _instances.size();
}

void ContextPool::LoadAllContext() {
    engine::Log::Info("LoadAllContext");
    // list() returns a copy, so a holder made during the sweep cannot invalidate the loop.
    for (const auto& holder : list())
        if (holder) holder->LoadContext();
}

void ContextPool::SaveAllContext() {
    engine::Log::Info("SaveAllContext");
    for (const auto& holder : list())
        if (holder) holder->SaveContext();
}
