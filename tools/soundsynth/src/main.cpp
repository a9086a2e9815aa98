// soundsynth <description.snd> <out.wav>: renders one sound description (see soundsynth/Synth.h).
#include <getopt.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "soundsynth/Synth.h"

// Exits with 2 for a bad command line, 1 when reading, parsing or writing fails, and 0 after
// success or a request for help.
int main(int argc, char** argv) {
    static constexpr const char* kUsage = "usage: soundsynth <description.snd> <out.wav>\n";
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    // Any option ends the program, so the body runs at most once. When none is left, optind stands
    // at the first operand.
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        (c == 'h' ? std::cout : std::cerr) << kUsage;
        return c == 'h' ? 0 : 2;
    }
    if (argc - optind != 2) {
        std::cerr << kUsage;
        return 2;
    }
    const char* source = argv[optind];
    const char* target = argv[optind + 1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot read\n";
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto parsed = soundsynth::Parse(text);
    if (!parsed.ok) {
        std::cerr << source << ": " << parsed.error << "\n";
        return 1;
    }
    const auto wav = soundsynth::EncodeWav(soundsynth::Render(parsed.sound), parsed.sound.rate);

    // Write beside the target and rename, so an interrupted build never leaves half a file.
    namespace fs = std::filesystem;
    const fs::path out = target;
    std::error_code ec;
    // An error here is not reported by itself: without the directory the stream below cannot open,
    // and the check after the write catches that.
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    const fs::path tmp = out.string() + ".tmp";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!file) {
            std::cerr << tmp.string() << ": cannot write\n";
            return 1;
        }
    }
    fs::rename(tmp, out, ec);
    if (ec) {
        std::cerr << out.string() << ": " << ec.message() << "\n";
        // This call overwrites ec, so the message has to be printed first.
        fs::remove(tmp, ec);
        return 1;
    }
    return 0;
}
