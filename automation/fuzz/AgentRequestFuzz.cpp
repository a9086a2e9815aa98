// Feeds arbitrary bodies to the agent's request parsing and the reply writer: nothing may crash,
// and a body that is accepted must name a registered command with an object of parameters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Ovix/Job.h"
#include "Ovix/Server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto parsed = Ovix::ParseActionRequest(body, &error)) {
        if (!parsed->params.is_object()) __builtin_trap();
        auto request = Ovix::Server::CreateRequest(parsed->action, parsed->params);
        if (!request) __builtin_trap();
    }
    Ovix::JobResponse echo(body);
    (void)echo.Text();
    return 0;
}
