// The protocol-buffer wire format as the data file uses it: varints, tags, length-delimited
// bytes and the skipping of unknown fields, over one buffer held in memory. It reads and writes
// exactly as protobuf's coded streams do for these shapes (the tests compare both byte for byte),
// without loading the protobuf library at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Data::wire {

enum WireType {
    kVarint = 0,
    kFixed64 = 1,
    kLengthDelimited = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5
};

constexpr int FieldNumber(std::uint32_t tag) { return static_cast<int>(tag >> 3); }
constexpr int TypeOf(std::uint32_t tag) { return static_cast<int>(tag & 7); }

// A read cursor with nested limits (a length-delimited field's end), as CodedInputStream keeps them.
class Input {
public:
    Input(const std::uint8_t* data, int size) : begin_(data), p_(data), limit_(data + size) {}

    int CurrentPosition() const { return static_cast<int>(p_ - begin_); }
    int BytesUntilLimit() const { return static_cast<int>(limit_ - p_); }
    const std::uint8_t* Here() const { return p_; }

    // A limit never reaches past the one around it.
    const std::uint8_t* PushLimit(int length) {
        const std::uint8_t* const outer = limit_;
        if (length >= 0 && length <= BytesUntilLimit()) limit_ = p_ + length;
        return outer;
    }
    void PopLimit(const std::uint8_t* outer) {
        limit_ = outer;
        legitimateEnd_ = false;
    }

    bool Skip(int n) {
        if (n < 0 || n > BytesUntilLimit()) {
            p_ = limit_;
            return false;
        }
        p_ += n;
        return true;
    }

    // Up to ten bytes; the bits past 64 dropped (so past 32 for the 32-bit reading).
    bool ReadVarint64(std::uint64_t& value) {
        std::uint64_t v = 0;
        for (int i = 0; i < 10; ++i) {
            if (p_ >= limit_) return false;
            const std::uint8_t b = *p_++;
            v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                value = v;
                return true;
            }
        }
        return false;
    }
    bool ReadVarint32(std::uint32_t& value) {
        if (p_ < limit_ && *p_ < 0x80) {
            value = *p_++;
            return true;
        }
        std::uint64_t v = 0;
        if (!ReadVarint64(v)) return false;
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    // A length: at most five bytes and below 2^31.
    bool ReadSize(std::uint32_t& value) {
        std::uint32_t v = 0;
        for (int i = 0; i < 5 && p_ < limit_; ++i) {
            const std::uint8_t b = *p_++;
            v |= static_cast<std::uint32_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                if (i == 4 && b >= 8) return false;
                value = v;
                return true;
            }
        }
        return false;
    }

    // 0 at the limit (a proper end: ConsumedEntireMessage) or for a bad or zero tag (not one). A
    // tag takes at most five bytes, the bits past 32 dropped.
    std::uint32_t ReadTag() {
        if (p_ >= limit_) {
            legitimateEnd_ = true;
            return 0;
        }
        legitimateEnd_ = false;
        std::uint32_t tag = 0;
        for (int i = 0; i < 5 && p_ < limit_; ++i) {
            const std::uint8_t b = *p_++;
            tag |= static_cast<std::uint32_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) return tag;
        }
        return 0;
    }
    bool ConsumedEntireMessage() const { return legitimateEnd_; }

    bool ReadString(std::string& out, int length) {
        if (length < 0 || length > BytesUntilLimit()) return false;
        out.assign(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(length));
        p_ += length;
        return true;
    }

    // An unknown field after its tag, groups included (nested at most 100 deep).
    bool SkipField(std::uint32_t tag) { return SkipField(tag, 0); }

private:
    bool SkipField(std::uint32_t tag, int depth) {
        switch (TypeOf(tag)) {
            case kVarint: {
                std::uint64_t ignored = 0;
                return ReadVarint64(ignored);
            }
            case kFixed64: return Skip(8);
            case kLengthDelimited: {
                std::uint32_t length = 0;
                return ReadSize(length) && Skip(static_cast<int>(length));
            }
            case kStartGroup: {
                if (depth >= 100) return false;
                for (;;) {
                    const std::uint32_t inner = ReadTag();
                    if (inner == 0) return false;  // the group never ends
                    if (TypeOf(inner) == kEndGroup) return inner == ((tag & ~7u) | kEndGroup);
                    if (!SkipField(inner, depth + 1)) return false;
                }
            }
            case kFixed32: return Skip(4);
            default: return false;  // a lone end of group, or wire type 6 or 7
        }
    }
    const std::uint8_t* begin_;
    const std::uint8_t* p_;
    const std::uint8_t* limit_;
    bool legitimateEnd_ = false;
};

// Appends fields to a string as protobuf's WireFormatLite writes them.
class Output {
public:
    explicit Output(std::string& bytes) : bytes_(bytes) {}

    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<char>(static_cast<std::uint8_t>(v) | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<char>(v));
    }
    void Tag(int field, WireType type) {
        Varint(static_cast<std::uint32_t>(field) << 3 | static_cast<std::uint32_t>(type));
    }
    // A negative number is sign-extended to ten bytes.
    void Int32(int field, int value) {
        Tag(field, kVarint);
        Varint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    }
    void Bytes(int field, const std::string& value) {
        Tag(field, kLengthDelimited);
        Varint(static_cast<std::uint32_t>(value.size()));
        bytes_ += value;
    }

private:
    std::string& bytes_;
};

}  // namespace Data::wire
