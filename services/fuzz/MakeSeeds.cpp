// Makes the seed corpus of the services fuzz target: `services_fuzz_seeds <seeds folder>` writes
// <seeds folder>/match_packet_fuzz/, one packet per command with each payload type the match sends.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "FuzzTypes.h"

// Takes the seeds folder as its one argument; any other number of arguments prints the usage and
// returns 2 before anything is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: services_fuzz_seeds <seeds folder>\n");
        return 2;
    }
    using namespace Quorvane::MultiPlayer;
    fuzzmatch::Declare();
    const auto dir = std::filesystem::path(argv[1]) / "match_packet_fuzz";
    std::filesystem::create_directories(dir);
    const auto note = std::make_shared<fuzzmatch::Note>("play: 3,4");
    // Each pair is a command byte and its payload. Null payloads are included both as a whole,
    // with command 4, and inside a ReadyPacket.
    const std::vector<std::pair<std::uint8_t, Object>> packets = {
        {1, std::make_shared<MatchImplBase::ReadyPacket>(note, std::make_shared<fuzzmatch::Note>("hello"))},
        {1, std::make_shared<MatchImplBase::ReadyPacket>(nullptr, nullptr)},
        {2, note},
        {3, std::make_shared<fuzzmatch::Note>("final")},
        {4, nullptr},
        {5, std::make_shared<MatchImplBase::Int32>(1)},
        {5, std::make_shared<MatchImplBase::Int32>(2)},
    };
    int n = 0;
    for (const auto& [command, payload] : packets) {
        // The command byte goes first and the encoded payload after it, matching the fuzz target,
        // which decodes from offset 1.
        std::vector<std::uint8_t> bytes{command};
        const auto body = MatchImplBase::ObjectToByteArray(payload);
        bytes.insert(bytes.end(), body.begin(), body.end());
        // Files are numbered in list order from packet-0, so a new run overwrites the same names.
        std::ofstream(dir / ("packet-" + std::to_string(n++)), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
