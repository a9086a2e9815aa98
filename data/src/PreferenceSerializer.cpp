/*
 * Turns a std::any into Base64 text for the preference store and back. Encoding writes a
 * four-character mark and then a tagged value, recursing through the object fields a
 * SurrogateSelector hands out. Decoding walks the same layout, steered by the type the caller asks
 * for. Each call works on one snapshot of the shared selector and limits, so a change made
 * meanwhile does not reach it. Refused carries failures up to EncodeValue and DecodeValue, which
 * log them and return an empty result. Objects need handleNonSerializable to have run first, since
 * no selector is set at the start.
 */
#include "data/PreferenceSerializer.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/Preferences.h"

namespace {

constexpr char kMagic[] = "TWO1";
// These numbers are part of the stored text: renumbering a tag would make existing entries
// unreadable, so a new one belongs at the end.
enum Tag : std::uint8_t { kNull = 0, kBool, kInt32, kInt64, kFloat, kDouble, kText, kObject };

// A refusal with its reason; thrown only inside this file, caught at its edges.
struct Refused {
    std::string why;
};

class Writer {
public:
    void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Emits the low byte of bits first: on a little-endian machine the int32 258 becomes 02 01 00
    // 00. A float or double travels as its bit pattern and so comes back exactly. U may be no
    // wider than the eight bytes of bits.
    template <class U>
    void Fixed(U v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        for (std::size_t i = 0; i < sizeof v; ++i) Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void Text(const std::string& s) {
        if (s.size() > UINT32_MAX) throw Refused{"a text too long to store"};
        Fixed(static_cast<std::uint32_t>(s.size()));
        out_ += s;
    }
    // Moves the buffer out, so the Writer is finished after this call.
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// Holds only a reference, so the string read from must outlive the Reader. at_ never passes the
// end, which keeps in_.size() - at_ from wrapping round.
class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    std::uint8_t Byte() {
        if (at_ >= in_.size()) throw Refused{"the text ends early"};
        return static_cast<std::uint8_t>(in_[at_++]);
    }
    template <class U>
    U Fixed() {
        if (in_.size() - at_ < sizeof(U)) throw Refused{"the text ends early"};
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            bits |= std::uint64_t(static_cast<std::uint8_t>(in_[at_ + i])) << (8 * i);
        at_ += sizeof(U);
        U v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string Text() {
        auto n = Fixed<std::uint32_t>();
        // The length is checked against what is there before anything is made of that size.
        if (n > in_.size() - at_) throw Refused{"a text longer than the data"};
        std::string s = in_.substr(at_, n);
        at_ += n;
        return s;
    }
    bool AtEnd() const { return at_ == in_.size(); }

private:
    const std::string& in_;
    std::size_t at_ = 0;
};

// How each plain value (and its optional) is written and read.
struct Codec {
    std::function<void(Writer&, const std::any&)> write;
    // ReadValue has already taken the tag from the Reader, which lets an optional test it for
    // kNull before any value is read.
    std::function<std::any(Reader&, std::uint8_t tag)> read;
};

template <class V>
V ReadPlain(Reader& r, std::uint8_t tag) {
    // The tag must match exactly, without widening: a stored int32 is refused where an int64 is
    // asked for.
    auto expect = [&](Tag t) {
        if (tag != t) throw Refused{"a value of another type"};
    };
    if constexpr (std::is_same_v<V, bool>) {
        expect(kBool);
        std::uint8_t b = r.Byte();
        if (b > 1) throw Refused{"a bool that is neither 0 nor 1"};
        return b == 1;
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
        expect(kInt32);
        return r.Fixed<std::int32_t>();
    } else if constexpr (std::is_same_v<V, std::int64_t>) {
        expect(kInt64);
        return r.Fixed<std::int64_t>();
    } else if constexpr (std::is_same_v<V, float>) {
        expect(kFloat);
        return r.Fixed<float>();
    } else if constexpr (std::is_same_v<V, double>) {
        expect(kDouble);
        return r.Fixed<double>();
    } else {
        expect(kText);
        return r.Text();
    }
}

template <class V>
void WritePlain(Writer& w, const V& v) {
    if constexpr (std::is_same_v<V, bool>) {
        w.Byte(kBool);
        w.Byte(v ? 1 : 0);
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
        w.Byte(kInt32);
        w.Fixed(v);
    } else if constexpr (std::is_same_v<V, std::int64_t>) {
        w.Byte(kInt64);
        w.Fixed(v);
    } else if constexpr (std::is_same_v<V, float>) {
        w.Byte(kFloat);
        w.Fixed(v);
    } else if constexpr (std::is_same_v<V, double>) {
        w.Byte(kDouble);
        w.Fixed(v);
    } else {
        w.Byte(kText);
        w.Text(v);
    }
}

// Registers V and std::optional<V> under separate type keys. An empty optional is the single byte
// kNull and a filled one looks exactly like a plain V, so text saved from a V can be read as an
// optional, and the reverse works unless the optional was empty.
template <class V>
void AddPlain(std::unordered_map<std::type_index, Codec>& table) {
    table[typeid(V)] = {[](Writer& w, const std::any& a) { WritePlain(w, std::any_cast<const V&>(a)); },
                        [](Reader& r, std::uint8_t tag) { return std::any(ReadPlain<V>(r, tag)); }};
    table[typeid(std::optional<V>)] = {[](Writer& w, const std::any& a) {
                                           auto& o = std::any_cast<const std::optional<V>&>(a);
                                           if (o)
                                               WritePlain(w, *o);
                                           else
                                               w.Byte(kNull);
                                       },
                                       [](Reader& r, std::uint8_t tag) {
                                           if (tag == kNull) return std::any(std::optional<V>());
                                           return std::any(std::optional<V>(ReadPlain<V>(r, tag)));
                                       }};
}

// Built on first use and constant afterwards. The language guarantees a single initialization even
// with several threads, so lookups take no lock.
const std::unordered_map<std::type_index, Codec>& Plain() {
    static const auto table = [] {
        std::unordered_map<std::type_index, Codec> t;
        AddPlain<bool>(t);
        AddPlain<std::int32_t>(t);
        AddPlain<std::int64_t>(t);
        AddPlain<float>(t);
        AddPlain<double>(t);
        AddPlain<std::string>(t);
        return t;
    }();
    return table;
}

bool IsPlain(std::type_index t) { return Plain().count(t) != 0; }

// selector and limits are read and written only while mutex is held.
struct State {
    std::mutex mutex;
    std::shared_ptr<const SurrogateSelector> selector;
    PreferenceSerializer::Limits limits;
};
State g_state;

// The shared_ptr keeps the selector chain alive while a call uses the raw pointers from
// SurrogateFor, even if the global selector is replaced meanwhile.
struct Context {
    std::shared_ptr<const SurrogateSelector> selector;
    PreferenceSerializer::Limits limits;
};

Context Current() {
    std::lock_guard lock(g_state.mutex);
    return {g_state.selector, g_state.limits};
}

// info is set for a registered type even when no surrogate answers, so WriteValue can still name
// the type in its refusal.
const SurrogateSelector* SurrogateFor(const Context& ctx, std::type_index type,
                                      const Quorvane::TypeInfo** info) {
    *info = Quorvane::Reflection::Find(type);
    if (!*info || !ctx.selector) return nullptr;
    return ctx.selector->GetSurrogate(**info);
}

// An object is laid out as kObject, full type name, field count, then the name and value of each
// field. ReadValue takes the parts in this same order, so the two must change together.
void WriteValue(Writer& w, const std::any& v, const Context& ctx, int depth) {
    if (!v.has_value()) {
        w.Byte(kNull);
        return;
    }
    auto& plain = Plain();
    if (auto it = plain.find(v.type()); it != plain.end()) {
        it->second.write(w, v);
        return;
    }
    const Quorvane::TypeInfo* info = nullptr;
    const SurrogateSelector* s = SurrogateFor(ctx, v.type(), &info);
    if (!s) throw Refused{std::string("no way to store a ") + (info ? info->fullName : v.type().name())};
    // depth is the number of objects around this one. With a maxDepth of 2, an object (0) and one
    // inside it (1) pass, and a third level (2) is refused. Plain values have returned above and
    // are not limited.
    if (depth >= ctx.limits.maxDepth) throw Refused{"objects nested too deep"};
    // The surrogate reads the fields through the registry; the object sits inside the std::any.
    std::any copy = v;
    void* self = info->addressIn ? info->addressIn(copy) : nullptr;
    if (!self) throw Refused{"no access to a " + info->fullName};
    auto fields = s->GetObjectData(*info, self);
    w.Byte(kObject);
    w.Text(info->fullName);
    w.Fixed(static_cast<std::uint32_t>(fields.size()));
    for (auto& [name, value] : fields) {
        w.Text(name);
        WriteValue(w, value, ctx, depth + 1);
    }
}

// The expected type picks the path, not the tag: a plain type goes to its codec, anything else
// must carry kObject and the expected full name. A lone kNull can therefore be read only as an
// optional of a plain type.
std::any ReadValue(Reader& r, std::type_index type, const Context& ctx, int depth) {
    std::uint8_t tag = r.Byte();
    auto& plain = Plain();
    if (auto it = plain.find(type); it != plain.end()) return it->second.read(r, tag);
    const Quorvane::TypeInfo* info = nullptr;
    const SurrogateSelector* s = SurrogateFor(ctx, type, &info);
    if (!s || !info->make) throw Refused{"a type that cannot be read"};
    if (tag != kObject) throw Refused{"a value of another type where " + info->fullName + " belongs"};
    if (depth >= ctx.limits.maxDepth) throw Refused{"objects nested too deep"};
    if (r.Text() != info->fullName)
        throw Refused{"an object of another type where " + info->fullName + " belongs"};
    auto count = r.Fixed<std::uint32_t>();
    // The count comes from the text, so it is bounded before the object is made and the loop
    // begins.
    if (count > ctx.limits.maxFields) throw Refused{"too many fields"};
    std::any object = info->make();
    void* self = info->addressIn(object);
    // Fields may come in any order, and one that is absent keeps the value make gave it, but a
    // repeated name is refused.
    std::vector<std::string> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = r.Text();
        const Quorvane::TypeInfo::Member* field = s->StoredField(*info, name);
        if (!field) throw Refused{"a field " + info->fullName + " does not store"};
        for (auto& n : seen)
            if (n == name) throw Refused{"a field given twice"};
        seen.push_back(name);
        // The nested read follows the type the field declares, so the text cannot choose what is
        // put there.
        field->set(self, ReadValue(r, field->valueType, ctx, depth + 1));
    }
    return object;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// strchr also matches the terminating zero, so a null character is ruled out first. 'a' gives 26;
// a character outside the alphabet gives -1.
int Sextet(char c) {
    const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
    return p ? static_cast<int>(p - kAlphabet) : -1;
}

}  // namespace

// ---------------------------------------------------------------- selectors

const SurrogateSelector* SurrogateSelector::GetSurrogate(const Quorvane::TypeInfo& type) const {
    // The first selector that answers wins, so those nearer the head take precedence.
    for (const SurrogateSelector* s = this; s; s = s->next_.get())
        if (s->Answers(type)) return s;
    return nullptr;
}

namespace {
// A selector of its own that answers for nothing: the head of the chain callers may replace.
class EmptySelector final : public SurrogateSelector {
public:
    std::vector<std::pair<std::string, std::any>> GetObjectData(const Quorvane::TypeInfo&,
                                                                const void*) const override {
        return {};
    }
    const Quorvane::TypeInfo::Member* StoredField(const Quorvane::TypeInfo&,
                                                  const std::string&) const override {
        return nullptr;
    }

protected:
    bool Answers(const Quorvane::TypeInfo&) const override { return false; }
};

// Looks at this one type only: a registered type passes even if some of its own fields cannot be
// stored.
bool Storable(std::type_index t) {
    if (IsPlain(t)) return true;
    const Quorvane::TypeInfo* info = Quorvane::Reflection::Find(t);
    return info && info->make && info->addressIn;
}
}  // namespace

// Plain types are left to the codecs, which WriteValue and ReadValue try first.
bool NonSerialiazableTypeSurrogateSelector::Answers(const Quorvane::TypeInfo& type) const {
    return !IsPlain(type.type) && type.make && type.addressIn;
}

std::vector<std::pair<std::string, std::any>> NonSerialiazableTypeSurrogateSelector::GetObjectData(
    const Quorvane::TypeInfo& type, const void* object) const {
    std::vector<std::pair<std::string, std::any>> out;
    // A field whose type cannot be stored is left out instead of failing the whole object.
    for (auto& f : type.fields)
        if (Storable(f.valueType)) out.emplace_back(f.name, f.get(object));
    return out;
}

const Quorvane::TypeInfo::Member* NonSerialiazableTypeSurrogateSelector::StoredField(
    const Quorvane::TypeInfo& type, const std::string& name) const {
    const Quorvane::TypeInfo::Member* f = type.FindField(name);
    // Null covers an unknown name, a field without a setter and a type that cannot be stored.
    // ReadValue relies on this when it calls set without a test of its own.
    return f && f->set && Storable(f->valueType) ? f : nullptr;
}

// ---------------------------------------------------------------- the serializer

void PreferenceSerializer::handleNonSerializable(bool /*value*/) {
    // The chain is complete before it is published under the lock. Its head answers for nothing,
    // so the work falls to the selector chained behind it.
    auto head = std::make_shared<EmptySelector>();
    head->ChainSelector(std::make_shared<NonSerialiazableTypeSurrogateSelector>());
    std::lock_guard lock(g_state.mutex);
    g_state.selector = std::move(head);
}

std::shared_ptr<const SurrogateSelector> PreferenceSerializer::Selector() { return Current().selector; }

void PreferenceSerializer::SetLimits(Limits limits) {
    std::lock_guard lock(g_state.mutex);
    g_state.limits = limits;
}

PreferenceSerializer::Limits PreferenceSerializer::GetLimits() { return Current().limits; }

void PreferenceSerializer::ResetForTests() {
    std::lock_guard lock(g_state.mutex);
    g_state.selector.reset();
    g_state.limits = {};
}

// An empty string means failure and cannot be mistaken for a result: even an empty std::any gives
// four mark bytes and a tag, which is eight Base64 characters.
std::string PreferenceSerializer::EncodeValue(const std::any& value) {
    try {
        Writer w;
        for (const char* c = kMagic; *c; ++c) w.Byte(static_cast<std::uint8_t>(*c));
        WriteValue(w, value, Current(), 0);
        return ToBase64(w.Take());
    } catch (const Refused& r) {
        engine::Log::Error("PreferenceSerializer.Encode: " + r.why);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("PreferenceSerializer.Encode: ") + e.what());
    }
    return {};
}

std::optional<std::any> PreferenceSerializer::DecodeValue(const std::string& text, std::type_index type,
                                                          const std::string& source) {
    Context ctx = Current();
    try {
        // The limit applies to the Base64 characters and is tested before anything is decoded.
        if (text.size() > ctx.limits.maxText) throw Refused{"the text is too long"};
        auto bytes = FromBase64(text);
        if (!bytes) throw Refused{"the text is not Base64"};
        // Fewer than four bytes also compare unequal, so the substr below has a valid start.
        if (bytes->compare(0, 4, kMagic) != 0) throw Refused{"the text is not an object of this program"};
        std::string body = bytes->substr(4);
        Reader r(body);
        std::any v = ReadValue(r, type, ctx, 0);
        // Leftover bytes refuse the whole text, even though a complete value was read.
        if (!r.AtEnd()) throw Refused{"bytes after the value"};
        return v;
    } catch (const Refused& r) {
        engine::Log::Warning("PreferenceSerializer." + source + ": refused: " + r.why);
    } catch (const std::exception& e) {
        engine::Log::Warning("PreferenceSerializer." + source + ": refused: " + e.what());
    }
    return std::nullopt;
}

// When encoding fails the store is not touched, so an older entry under prefKey stays.
bool PreferenceSerializer::SaveValue(const std::string& prefKey, const std::any& value) {
    auto* prefs = engine::Preferences::Current();
    if (!prefs) {
        engine::Log::Error("PreferenceSerializer.Save(" + prefKey + "): no preference store");
        return false;
    }
    std::string text = EncodeValue(value);
    if (text.empty()) return false;
    prefs->StoreText(prefKey, text);
    return true;
}

// nullopt stands alike for no store, no entry and a refused text; only the refusal is logged.
std::optional<std::any> PreferenceSerializer::LoadValue(const std::string& prefKey, std::type_index type) {
    auto* prefs = engine::Preferences::Current();
    if (!prefs || !prefs->HasEntry(prefKey)) return std::nullopt;
    return DecodeValue(prefs->TextValue(prefKey), type, "Load(" + prefKey + ")");
}

// Packs three bytes into 24 bits and cuts them into four letters. The bytes 77 and 97 give
// 0x4D6100, so the sextets 19, 22 and 4, and with one pad "TWE=".
std::string PreferenceSerializer::ToBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = std::uint32_t(static_cast<std::uint8_t>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// Takes whole groups of four without line breaks or spaces. An empty text yields an empty string,
// not nullopt.
std::optional<std::string> PreferenceSerializer::FromBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            int v = -1;
            // Padding may stand only in the last two places of the final group, and no letter may
            // follow it: "TQ==" gives one byte, while in "TQ=A" the A leaves v at -1 and the text
            // is refused.
            if (c == '=' && last && j >= 2) {
                ++pad;
                v = 0;
            } else if (pad == 0) {
                v = Sextet(c);
            }
            if (v < 0) return std::nullopt;
            n = (n << 6) | static_cast<std::uint32_t>(v);
        }
        out += static_cast<char>((n >> 16) & 255);
        if (pad < 2) out += static_cast<char>((n >> 8) & 255);
        if (pad < 1) out += static_cast<char>(n & 255);
    }
    return out;
}
