#pragma once
// Player records beside the read-only data. A data object that carries a record of type T derives
// from ContextHolder<T>; the record is read from the record store under the object's key on first
// use and written back only when a caller saves it. ContextPool lists every holder of the current
// data tree (weakly: a holder that is gone reads as null).
#include <engine/Handle.h>
#include <engine/Log.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/JsonFileSystem.h"

class ContextHolderBase : public engine::Tracked {
public:
    ContextHolderBase();
    // A copy is a holder of its own and enters the pool as well.
    ContextHolderBase(const ContextHolderBase&);
    ContextHolderBase& operator=(const ContextHolderBase&) { return *this; }
    ~ContextHolderBase() override = default;

    // The data object's `key` field; none when not set.
    virtual std::optional<std::string> GetKey() const = 0;
    virtual bool LoadContext() = 0;
    virtual void SaveContext() = 0;
};

class ContextPool {
public:
    static void Reset();
    static void Add(ContextHolderBase* holder);
    // Every holder made since the last reset that still exists, in order of construction.
    static std::vector<engine::Handle<ContextHolderBase>> list();
    static std::size_t Count();  // living holders
    static void LoadAllContext();
    static void SaveAllContext();

private:
    static void Prune();
    static std::vector<engine::Handle<ContextHolderBase>> _instances;
    static std::size_t pruneAt;
};

class ContextPoolAdapter {
public:
    static void Reset() { ContextPool::Reset(); }
    static void LoadAllContext() { ContextPool::LoadAllContext(); }
    static void SaveAllContext() { ContextPool::SaveAllContext(); }
};

// T: a record type with a default constructor, `static constexpr const char* TypeName`,
// `std::string ToJson() const` (compact, members in declaration order) and
// `static bool FromJson(std::string_view text, T& out, std::string& error)`.
template <class T>
class ContextHolder : public ContextHolderBase {
public:
    // The record, read from the store on first access.
    T& record() {
        if (!_cntx) LoadContext();
        return *_cntx;
    }
    bool HasLoadedRecord() const { return _cntx.has_value(); }

    // True when the key was missing or a stored text was read; false when the store held nothing
    // usable. A text that is not a JSON object gives a fresh record and a warning.
    bool LoadContext() override {
        const std::optional<std::string> key = GetKey();
        if (!key || key->empty()) {
            engine::Log::Warning(std::string("ContextHolder key is null for Type : ") + T::TypeName);
            _cntx.emplace();
            return true;
        }
        const std::string text = JsonFileSystem::LoadContext(*key);
        if (text.empty()) {
            _cntx.emplace();
            return false;
        }
        T parsed;
        std::string error;
        if (!T::FromJson(text, parsed, error)) {
            engine::Log::Warning("ContextHolder.LoadContext record under \"" + *key + "\" is unusable (" +
                                 error + "); starting a fresh one");
            _cntx.emplace();
            return false;
        }
        _cntx = std::move(parsed);
        return true;
    }

    // Writes the record as compact JSON under the key. Nothing when the record was never read or
    // the holder has no key.
    void SaveContext() override {
        if (!_cntx) return;
        const std::optional<std::string> key = GetKey();
        if (!key || key->empty()) {
            engine::Log::Warning(std::string("ContextHolder.SaveContext without a key for Type : ") +
                                 T::TypeName);
            return;
        }
        JsonFileSystem::SaveContext(*key, _cntx->ToJson());
    }

protected:
    std::optional<T> _cntx;
};
