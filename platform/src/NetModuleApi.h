#pragma once
// What the network module offers the program that opens it. Both sides are built together, so
// the C++ types may cross; the version refuses a module left over from another build.
#include <string>
#include <string_view>

#include "platform/Network.h"

namespace platform::net {

constexpr int kModuleApiVersion = 1;

struct ModuleApi {
    int version;
    HttpResponse (*exchange)(const HttpRequest& request, HttpStop* stop);
    bool (*aes128cbc)(bool encrypt, std::string_view in, std::string_view key, std::string_view iv,
                      std::string& out, std::string& error);
    std::string (*md5HexOfFile)(const std::string& path);
};

}  // namespace platform::net

extern "C" const platform::net::ModuleApi* tw_net_module_api();
