#pragma once
// Objects kept in the preference store as Base64 text of this program's own binary object form.
// Nothing in the game calls it; it is there for callers that want an object under one key.
//
// The form: "TWO1", then one value. A value is a tag byte and its body:
//   0 nothing | 1 bool (one byte, 0 or 1) | 2 int32 | 3 int64 | 4 float | 5 double (little-endian)
//   6 text (uint32 length, UTF-8 bytes) | 7 object (text type name, uint32 field count, then per field
//   its text name and its value)
// and nothing may follow the top value. Values that are bool, 32/64-bit integers, float, double and
// text (and std::optional of them, "nothing" when empty) are always stored. A class is stored only
// through a surrogate selector that answers for it: handleNonSerializable installs one that stores
// a registered type (Quorvane/Reflection.h) field by field.
//
// Reading is bounded: the text's size, the nesting depth, field counts and text lengths; the type
// and field names must be those of the asked type, and each value must have its field's type. A
// refused text gives nothing and one log line naming the key or "Decode".
#include <any>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "Quorvane/Reflection.h"

// Chooses who stores an object that is not a plain value. A chain: the first that answers wins.
class SurrogateSelector {
public:
    virtual ~SurrogateSelector() = default;
    // This selector or the next in the chain that answers for the type; null when none does.
    const SurrogateSelector* GetSurrogate(const Quorvane::TypeInfo& type) const;
    void ChainSelector(std::shared_ptr<const SurrogateSelector> next) { next_ = std::move(next); }

    // The fields stored for an object of the type, in order (name, value).
    virtual std::vector<std::pair<std::string, std::any>> GetObjectData(const Quorvane::TypeInfo& type,
                                                                        const void* object) const = 0;
    // The field of that name of the type's stored ones (null: not one of them).
    virtual const Quorvane::TypeInfo::Member* StoredField(const Quorvane::TypeInfo& type,
                                                          const std::string& name) const = 0;

protected:
    virtual bool Answers(const Quorvane::TypeInfo& type) const = 0;

private:
    std::shared_ptr<const SurrogateSelector> next_;
};

// Answers for every registered class that is neither a plain value nor text, and stores its
// instance fields, public and not, whose type is a plain value, text, an optional plain value or
// another such class. Fields of other types are left out.
class NonSerialiazableTypeSurrogateSelector final : public SurrogateSelector {
public:
    std::vector<std::pair<std::string, std::any>> GetObjectData(const Quorvane::TypeInfo& type,
                                                                const void* object) const override;
    const Quorvane::TypeInfo::Member* StoredField(const Quorvane::TypeInfo& type,
                                                  const std::string& name) const override;

protected:
    bool Answers(const Quorvane::TypeInfo& type) const override;
};

class PreferenceSerializer {
public:
    struct Limits {
        std::size_t maxText = 1 << 20;  // Base64 characters
        int maxDepth = 16;              // objects inside objects
        std::size_t maxFields = 256;    // per object
    };

    // Writes the object's text under prefKey; false (and a log line) when it cannot be stored.
    template <class T>
    static bool Save(const std::string& prefKey, const T& object) {
        return SaveValue(prefKey, std::any(object));
    }
    // Nothing when the key is absent or its text is refused.
    template <class T>
    static std::optional<T> Load(const std::string& prefKey) {
        auto v = LoadValue(prefKey, typeid(T));
        if (!v) return std::nullopt;
        return std::any_cast<T>(std::move(*v));
    }
    // The same without the store: "" when the object cannot be stored.
    template <class T>
    static std::string Encode(const T& object) {
        return EncodeValue(std::any(object));
    }
    template <class T>
    static std::optional<T> Decode(const std::string& text) {
        auto v = DecodeValue(text, typeid(T), "Decode");
        if (!v) return std::nullopt;
        return std::any_cast<T>(std::move(*v));
    }

    // Setting it, to any value, installs a new selector chained with the field-by-field one.
    static void handleNonSerializable(bool value);
    static std::shared_ptr<const SurrogateSelector> Selector();
    static void SetLimits(Limits limits);
    static Limits GetLimits();
    // No selector and the default limits again.
    static void ResetForTests();

    // --- untyped: the value's own type is what is stored and asked for
    static bool SaveValue(const std::string& prefKey, const std::any& value);
    static std::optional<std::any> LoadValue(const std::string& prefKey, std::type_index type);
    static std::string EncodeValue(const std::any& value);
    static std::optional<std::any> DecodeValue(const std::string& text, std::type_index type,
                                               const std::string& source);
    // Base64 (standard alphabet, padded); decoding refuses anything else.
    static std::string ToBase64(const std::string& bytes);
    static std::optional<std::string> FromBase64(const std::string& text);
};
