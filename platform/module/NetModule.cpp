// The network module: cpp-httplib and OpenSSL behind platform/Network.h. It calls nothing of the
// program that opens it.
#include <httplib.h>
#include <openssl/evp.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "NetModuleApi.h"

namespace {

using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpStop;

// Splits a timeout into the whole seconds and microseconds that cpp-httplib's setters take. The
// cast cuts off the fraction, which is then scaled: 2.5 gives {2, 500000} and 0.25 gives {0,
// 250000}.
std::pair<time_t, time_t> SecondsAndMicros(double s) {
    const auto sec = static_cast<time_t>(s);
    return {sec, static_cast<time_t>((s - static_cast<double>(sec)) * 1e6)};
}

// The client, or none for an address cpp-httplib refuses (it throws for a scheme it does not speak).
std::unique_ptr<httplib::Client> MakeClient(const std::string& schemeHost) {
    try {
        auto client = std::make_unique<httplib::Client>(schemeHost);
        // A constructor that does not throw can still leave an unusable client, so validity is
        // checked as well; both cases end in the null below.
        if (client->is_valid()) return client;
    } catch (const std::exception&) {
    }
    return nullptr;
}

// Runs one exchange on the calling thread and returns when it is over. `answered` is set only once
// a response exists; until then a failure is told through `error`. An HTTP error such as 404 still
// counts as answered.
HttpResponse Send(const HttpRequest& r, HttpStop* stop) {
    HttpResponse answer;
    const std::unique_ptr<httplib::Client> made = MakeClient(r.schemeHost);
    if (!made) {
        answer.unusableAddress = true;
        answer.error = "the address cannot be used";
        return answer;
    }
    httplib::Client& client = *made;
    const auto [cs, cus] = SecondsAndMicros(r.connectSeconds);
    const auto [rs, rus] = SecondsAndMicros(r.readSeconds);
    const auto [ws, wus] = SecondsAndMicros(r.writeSeconds);
    client.set_connection_timeout(cs, cus);
    client.set_read_timeout(rs, rus);
    client.set_write_timeout(ws, wus);
    // A redirect comes back to the caller as its 3xx status instead of leading on to another
    // address.
    client.set_follow_location(false);
    client.set_decompress(r.decompress);
    if (r.schemeHost.rfind("https://", 0) == 0) {
        client.enable_server_certificate_verification(true);
        if (!r.caFile.empty()) client.set_ca_cert_path(r.caFile, r.caDir);
    }
    httplib::Request req;
    req.method = r.method;
    req.path = r.path;
    // A body or content type set on a GET is ignored.
    if (r.method != "GET") {
        req.body = r.body;
        if (!r.contentType.empty()) req.headers.emplace("Content-Type", r.contentType);
    }
    if (r.onStatus)
        req.response_handler = [&](const httplib::Response& response) { return r.onStatus(response.status); };
    // With a receiver set, cpp-httplib hands the body over piece by piece and `answer.body` stays
    // empty. A false from any of these callbacks ends the exchange.
    if (r.onData)
        req.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
            return r.onData(data, length);
        };
    if (r.onProgress)
        req.progress = [&](std::uint64_t done, std::uint64_t total) { return r.onProgress(done, total); };
    // A refused Attach ends the call before anything is sent. That return lies before the guard
    // below exists, so Detach runs only after a successful Attach.
    if (stop && !stop->Attach([&client] { client.stop(); })) {
        answer.error = "the request was stopped";
        return answer;
    }
    // Detached before the client goes, however the exchange ends.
    struct Detach {
        HttpStop* from;
        ~Detach() {
            if (from) from->Detach();
        }
    } detach{stop};
    auto res = client.send(req);
    if (!res) {
        answer.error = httplib::to_string(res.error());
        return answer;
    }
    answer.answered = true;
    answer.status = res->status;
    answer.body = std::move(res->body);
    return answer;
}

// Encrypts or decrypts `in` in one go. Padding is switched off, so the input must be a multiple of
// 16 bytes: with 20 bytes the final step fails and the result is false. `out` has meaning only
// when true is returned.
bool Aes128Cbc(bool encrypt, std::string_view in, std::string_view key, std::string_view iv, std::string& out,
               std::string& error) {
    constexpr std::size_t kBlock = 16;
    if (key.size() != kBlock || iv.size() != kBlock) {
        error = "key and IV must be 16 bytes";
        return false;
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    auto k = reinterpret_cast<const unsigned char*>(key.data());
    auto v = reinterpret_cast<const unsigned char*>(iv.data());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        error = "cipher set-up failed";
        return false;
    }
    // OpenSSL may want up to one block more than the input, so the buffer starts larger and is cut
    // to the bytes written: 32 bytes in give a buffer of 48 and a result of 32.
    out.assign(in.size() + kBlock, '\0');
    int n = 0, tail = 0;
    auto o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1) {
        error = "cipher failed";
        return false;
    }
    out.resize(static_cast<std::size_t>(n + tail));
    return true;
}

// Digests the file piece by piece, so its size does not matter for memory. An empty text means
// failure; an empty file still yields a full digest of 32 digits.
std::string Md5HexOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return "";
    auto buffer = std::make_unique<char[]>(64 * 1024);
    // The last short read sets the stream's fail state but still delivers bytes, hence the test of
    // gcount: 100000 bytes arrive as 65536 and then 34464.
    while (in) {
        in.read(buffer.get(), 64 * 1024);
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<std::size_t>(in.gcount())) != 1)
            return "";
    }
    // Reaching the end is the normal way out of the loop; only bad() tells a read error, which
    // must not pass as the digest of a shorter file.
    if (in.bad()) return "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0xAF becomes "af".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// No exception leaves the module.
HttpResponse Exchange(const HttpRequest& r, HttpStop* stop) {
    try {
        return Send(r, stop);
    } catch (const std::exception& e) {
        HttpResponse answer;
        answer.error = e.what();
        return answer;
    }
}

// The initialisers are positional: their order must follow the fields of ModuleApi.
const platform::net::ModuleApi kApi{platform::net::kModuleApiVersion, Exchange, Aes128Cbc, Md5HexOfFile};

}  // namespace

// C linkage keeps the symbol's name unmangled and the attribute exports it even from a build that
// hides symbols, so the opener can look it up by name. The table is static: the caller does not
// free it and must not use it after unloading the module.
extern "C" __attribute__((visibility("default"))) const platform::net::ModuleApi* tw_net_module_api() {
    return &kApi;
}
