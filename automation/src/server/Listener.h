#pragma once
// The agent's HTTP/1.1 listener on the loopback addresses (127.0.0.1 and, where the machine has
// it, ::1), bound exclusively: a second listener on the same port fails instead of sharing it.
//
// A reader thread accepts connections and reads their requests side by side, each within a short
// deadline for the head and one for the body and within a size bound, so idle or trickling
// clients hold nothing. Complete requests wait in arrival order for WaitContext; the caller
// answers them one at a time with Reply. Stop closes every socket and wakes every waiter at once.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Ovix::http {

struct Limits {
    std::size_t maxHeadBytes = 16 * 1024;
    std::size_t maxBodyBytes = 4 * 1024 * 1024;
    std::chrono::milliseconds headTime{2000};  // from the connection to the end of the head
    std::chrono::milliseconds bodyTime{5000};  // from the end of the head to the end of the body
    std::chrono::milliseconds writeTime{5000};
    std::size_t maxConnections = 32;  // reading at once; the oldest gives way to a new one
};

// One request, read whole.
struct Request {
    int socket = -1;
    std::string remoteAddress;  // "127.0.0.1" or "::1"
    std::string method;
    std::string target;  // the raw path with its query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // as sent, in the encoding its Content-Type declares

    // The first header of that name (letter case ignored), or empty.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

class Listener {
public:
    // Binds and listens; throws std::runtime_error naming the reason when the port cannot be had.
    // Port 0 takes a free port (Port() tells which).
    Listener(int port, Limits limits = {});
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Port() const { return port_; }
    bool IsDualStack() const { return listen6_ >= 0; }

    // Blocks until a request is complete or the listener stops (none then).
    std::optional<Request> WaitContext();
    // Writes the reply (chunked, pieces of at most `piece` bytes, each sent on its own) and closes.
    void Reply(Request& request, const struct Reply& reply, std::size_t piece = 1000);
    // Any thread: closes the listening sockets and every connection; no wait for any client.
    void Stop();
    bool Stopped() const;

private:
    struct Connection;
    void ReadLoop();
    void Accept(int listenSocket);
    // Reads what is there; true while the connection stays open.
    bool ReadSome(Connection& c);
    bool Parse(Connection& c);
    void Refuse(Connection& c, int status, const std::string& body);
    bool WriteAll(int fd, const char* data, std::size_t size, std::chrono::steady_clock::time_point until);

    Limits limits_;
    int port_ = 0;
    int listen4_ = -1;
    int listen6_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<std::unique_ptr<Connection>> pending_;  // reader thread only
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Request> complete_;  // under mutex_
    std::vector<int> answering_;    // sockets handed out and not yet replied to, under mutex_
    bool stopped_ = false;          // under mutex_
};

// The body as UTF-8 text, read in the character encoding that the Content-Type header declares
// (UTF-8 when it names none; ISO-8859-1 / latin-1, US-ASCII, UTF-16 with or without a byte-order
// mark, UTF-16LE, UTF-16BE). False with `why` for an encoding it does not know or a body that is
// not valid in it.
bool DecodeBody(const std::string& body, const std::string& contentType, std::string& utf8, std::string& why);

}  // namespace Ovix::http
