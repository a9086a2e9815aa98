/*
 * Turns a resource name into the contents of a file looked up from Paths::ResourceDir(). Both
 * loaders hand the name to Find, which checks it, tries a list of extensions in order and returns
 * the first regular file; ReadWhole then loads that path. Failures are logged and come back as
 * nullopt. Nothing is cached, so each load goes to the disk again.
 */
#include "engine/Resources.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Plain arrays: constant-initialised, so usable at any time.
constexpr const char* kBytesExtensions[] = {"", ".bytes", ".bin", ".txt", ".json"};
// The order is the priority. The empty entry tries the name as given, so "hero" is looked up as
// hero, then hero.txt, then hero.json.
constexpr const char* kTextExtensions[] = {"", ".txt", ".json", ".xml", ".csv"};

template <std::size_t N>
std::vector<std::string> List(const char* const (&items)[N]) {
    return std::vector<std::string>(std::begin(items), std::end(items));
}

// The whole file in one read of its size (a stream read byte by byte costs milliseconds on the
// data file).
template <class Buffer>
std::optional<Buffer> ReadWhole(const std::string& path) {
    // Opening at the end makes tellg() give the size; binary mode keeps that equal to the bytes
    // read, with no newline translation.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    // tellg() returns -1 on failure, which the cast below would turn into a huge allocation.
    if (size < 0) return std::nullopt;
    // Parentheses select the count-and-value constructor; braces would mean a list of two elements
    // for a vector.
    Buffer data(static_cast<std::size_t>(size), 0);
    in.seekg(0);
    // An empty file gives an empty buffer, not nullopt. A short read fails as a whole, so callers
    // never get partial data.
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) return std::nullopt;
    return data;
}

std::optional<std::string> ReadFile(const std::string& path) { return ReadWhole<std::string>(path); }

// A name as it may be logged: control characters (a NUL would cut the line) shown as \xNN.
std::string Printable(const std::string& name) {
    std::string out;
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

bool Resources::IsSafeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    // Joining with operator/ would let an absolute name replace the root folder.
    if (name.front() == '/' || name.front() == '\\') return false;
    // Split on both separators so "..\\x" cannot slip through on any platform.
    std::size_t start = 0;
    // For "a/.." the parts are [0,1) and [2,4), and the second is refused. The loop ends because
    // start moves past size() after the last part.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        // Only a part that is exactly two dots is refused; "..a" and "a..b" pass.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> Resources::Find(const std::string& name,
                                           const std::vector<std::string>& extensions) {
    if (!IsSafeName(name)) {
        Log::Error("resource name refused (must stay inside the resource folder): \"" + Printable(name) +
                   "\"");
        return std::nullopt;
    }
    const fs::path root = Paths::ResourceDir();
    std::string tried;
    for (const auto& ext : extensions) {
        // The extension is appended, not replaced: "map.v2" becomes "map.v2.json".
        fs::path candidate = root / (name + ext);
        // With an error code the check does not throw on a file system error; the next extension
        // is tried.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
        if (!tried.empty()) tried += ", ";
        tried += ext.empty() ? "as named" : ext;
    }
    Log::Warning("resource not found: \"" + Printable(name) + "\" in " + root.string() + " (tried " + tried +
                 ")");
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(const std::string& name) {
    auto path = Find(name, List(kBytesExtensions));
    if (!path) return std::nullopt;
    auto data = ReadWhole<std::vector<std::uint8_t>>(*path);
    if (!data) {
        Log::Warning("resource unreadable: " + *path);
        return std::nullopt;
    }
    return data;
}

std::optional<std::string> Resources::LoadText(const std::string& name) {
    auto path = Find(name, List(kTextExtensions));
    if (!path) return std::nullopt;
    auto data = ReadFile(*path);
    // Find saw the file, but it can still be locked, unreadable or gone by now.
    if (!data) {
        Log::Warning("resource unreadable: " + *path);
        return std::nullopt;
    }
    // Drops a UTF-8 byte order mark so that parsers start at the first real character. LoadBytes
    // keeps the bytes as they are.
    if (data->starts_with("\xEF\xBB\xBF")) data->erase(0, 3);
    return data;
}

}  // namespace engine
