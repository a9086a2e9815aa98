// The exchange and cipher calls of platform/Network.h through the module they open: a loopback
// server that answers once with fixed bytes and notes what it was sent.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Network.h"

namespace {

using namespace std::string_literals;

// Takes one connection on a loopback port, reads one request and sends the fixed answer. The
// listening socket is ready before the constructor returns, so a client can connect at once and
// wait in the backlog. The thread appends to received_ without a lock, so the text may be read
// only after the join in Received().
class OneAnswerServer {
public:
    explicit OneAnswerServer(std::string answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        // The port in a{} was zero, which lets the kernel pick a free one; getsockname then tells
        // which, so parallel runs do not clash.
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            // A client that goes silent for two seconds makes recv fail, which ends the loop; the
            // answer is still sent.
            timeval wait{2, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char buf[4096];
            // The request: its head, then as many body bytes as it announces.
            for (;;) {
                const auto head = received_.find("\r\n\r\n");
                if (head != std::string::npos) {
                    const auto at = received_.find("Content-Length: ");
                    // 16 is the length of "Content-Length: ", and stoul stops at the carriage
                    // return. A request without the header counts as having no body.
                    const std::size_t length =
                        at == std::string::npos ? 0 : std::stoul(received_.substr(at + 16));
                    // The 4 skips the blank line that ends the head. With the body {"v":1} the
                    // loop goes on until head + 4 + 7 bytes are in.
                    if (received_.size() >= head + 4 + length) break;
                }
                const ssize_t got = ::recv(c, buf, sizeof buf, 0);
                if (got <= 0) break;
                received_.append(buf, static_cast<std::size_t>(got));
            }
            ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(c);
        });
    }
    // The shutdown comes before the join because it wakes a thread still waiting in accept, as
    // when a test never connects.
    ~OneAnswerServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // What arrived; call after the exchange.
    const std::string& Received() {
        // Waits until a client has been served, so without a connection it would block. The
        // joinable test lets later calls and the destructor pass.
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::string answer_, received_;
    std::thread thread_;
};

const std::string kHello = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";

TEST(Network, AnExchangeSendsItsRequestAndTakesTheAnswerWholeOrPieceByPiece) {
    {
        OneAnswerServer server(kHello);
        platform::HttpRequest r;
        r.schemeHost = server.Address();
        r.method = "PUT";
        r.path = "/a/b.json?x=1";
        r.body = "{\"v\":1}";
        r.contentType = "application/json";
        const platform::HttpResponse answer = platform::HttpExchange(r);
        EXPECT_TRUE(answer.answered) << answer.error;
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "hello");
        const std::string& sent = server.Received();
        EXPECT_EQ(sent.rfind("PUT /a/b.json?x=1 HTTP/1.1\r\n", 0), 0u) << sent;
        EXPECT_NE(sent.find("Content-Type: application/json\r\n"), std::string::npos) << sent;
        // The body {"v":1} is 7 bytes long and must end the request with nothing after it.
        EXPECT_EQ(sent.substr(sent.size() - 7), "{\"v\":1}");
    }
    {
        OneAnswerServer server(kHello);
        platform::HttpRequest r;
        r.schemeHost = server.Address();
        int status = 0;
        std::string pieces;
        r.onStatus = [&](int s) {
            status = s;
            return true;
        };
        // With onData set, the body goes to the callback in pieces of whatever size, so they are
        // joined here and answer.body stays empty.
        r.onData = [&](const char* data, std::size_t size) {
            pieces.append(data, size);
            return true;
        };
        const platform::HttpResponse answer = platform::HttpExchange(r);
        EXPECT_TRUE(answer.answered) << answer.error;
        EXPECT_EQ(status, 200);
        EXPECT_EQ(pieces, "hello");
        EXPECT_EQ(answer.body, "");
    }
}

TEST(Network, ExchangesThatCannotStartFailAtOnceWithTheirReason) {
    platform::HttpRequest unusable;
    unusable.schemeHost = "ftp://127.0.0.1:1";
    const platform::HttpResponse a = platform::HttpExchange(unusable);
    EXPECT_FALSE(a.answered);
    EXPECT_TRUE(a.unusableAddress);

    OneAnswerServer server(kHello);
    platform::HttpRequest r;
    r.schemeHost = server.Address();
    platform::HttpStop stop;
    // Stopped before the exchange begins: it must fail with an error text, yet not be reported as
    // an unusable address.
    stop.Stop();
    const platform::HttpResponse b = platform::HttpExchange(r, &stop);
    EXPECT_FALSE(b.answered);
    EXPECT_FALSE(b.unusableAddress);
    EXPECT_FALSE(b.error.empty());
}

TEST(Network, CipherAndDigestGiveTheStandardsOwnVectors) {
    // FIPS-197's AES-128 example block (one block of CBC with a zero IV is plain ECB).
    const std::string key = "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"s;
    // The s suffix keeps the leading zero byte; a plain literal would end there and give an empty
    // string.
    const std::string plain = "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff"s;
    const std::string cipher = "\x69\xc4\xe0\xd8\x6a\x7b\x04\x30\xd8\xcd\xb7\x80\x70\xb4\xc5\x5a"s;
    std::string out, error;
    // 16 bytes in must give exactly 16 bytes out, so the comparison also shows that no padding
    // block is added.
    ASSERT_TRUE(platform::Aes128Cbc(true, plain, key, std::string(16, '\0'), out, error)) << error;
    EXPECT_EQ(out, cipher);
    ASSERT_TRUE(platform::Aes128Cbc(false, cipher, key, std::string(16, '\0'), out, error)) << error;
    EXPECT_EQ(out, plain);
    EXPECT_FALSE(platform::Aes128Cbc(true, plain, "short", std::string(16, '\0'), out, error));
    EXPECT_FALSE(error.empty());

    const auto file = std::filesystem::temp_directory_path() / ("tw-md5-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the digest is taken.
    std::ofstream(file, std::ios::binary) << "abc";
    EXPECT_EQ(platform::Md5HexOfFile(file.string()), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321
    std::filesystem::remove(file);
    EXPECT_EQ(platform::Md5HexOfFile(file.string()), "");
}

}  // namespace
