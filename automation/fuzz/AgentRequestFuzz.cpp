// Feeds arbitrary bodies to the agent's body decoding, request parsing and the reply writer:
// nothing may crash, and a body that is accepted must name a registered command with an object of
// parameters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../src/server/Listener.h"
#include "Ovix/Job.h"
#include "Ovix/Server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    std::string error;
    // The first byte picks the declared encoding of the rest.
    static const char* const kTypes[] = {"application/json",
                                         "application/json; charset=latin1",
                                         "text/plain; charset=\"UTF-16\"",
                                         "a; charset=utf-16le",
                                         "a;charset=utf-16be",
                                         "a; charset=us-ascii"};
    if (size > 0) {
        std::string utf8;
        if (Ovix::http::DecodeBody(body.substr(1), kTypes[data[0] % 6], utf8, error))
            (void)Ovix::ParseActionRequest(utf8, &error);
    }
    if (auto parsed = Ovix::ParseActionRequest(body, &error)) {
        if (!parsed->params.is_object()) __builtin_trap();
        auto request = Ovix::Server::CreateRequest(parsed->action, parsed->params);
        if (!request) __builtin_trap();
    }
    Ovix::JobResponse echo(body);
    (void)echo.Text();
    return 0;
}
