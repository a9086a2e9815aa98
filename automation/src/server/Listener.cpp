/*
 * Takes HTTP/1.x requests on the loopback addresses, reads many side by side and hands the
 * finished ones over one at a time. The reader thread runs ReadLoop, which alone handles the
 * unfinished connections and feeds their bytes through Parse; a finished request moves, socket
 * included, into a queue under the mutex. WaitContext takes it from there, and Reply must follow,
 * since that closes the socket. Stop sets a flag and wakes both sides; the destructor joins the
 * reader before it frees the rest. DecodeBody stands apart and turns a body into UTF-8 by its
 * declared charset.
 */
#include "Listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Ovix::http {

namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Strips blanks and tabs at both ends; a text of nothing else gives an empty one. For " ab " the
// bounds are 1 and 2, so two characters are kept.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Sets the caller's variable to -1, so closing the same one twice does nothing and cannot hit a
// descriptor number that was given out again in between.
void CloseSocket(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Sends what the socket takes at once; the rest is dropped (small refusals only).
void SendNow(int fd, const std::string& text) {
    // This runs on the reader thread, so it must not wait for one client while the others need
    // reading. MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
    // would end the process.
    std::size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        default: return "Error";
    }
}

// Returns a listening socket bound to the loopback address of the family, or -1 with the reason in
// why and the errno value in err, which the constructor needs to tell a taken port from a missing
// IPv6. Port 0 lets the kernel choose.
int OpenListening(int family, int port, std::string& why, int& err) {
    // Non-blocking, because Accept takes connections in a loop that ends only when accept4 has
    // nothing more to give.
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        err = errno;
        why = std::strerror(errno);
        return -1;
    }
    // Reuse of an address in TIME_WAIT only; without SO_REUSEPORT a second listener is refused.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    int rc;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        a.sin6_addr = in6addr_loopback;
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0 || ::listen(fd, 16) != 0) {
        // Saved before the close below, which may change errno.
        err = errno;
        why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Names compare without regard to case, and the first match wins when a header is repeated. An
// absent header and one with an empty value both give an empty text; HasHeader tells them apart.
std::string Request::Header(const std::string& name) const {
    std::string want = Lower(name);
    for (auto& [k, v] : headers)
        if (Lower(k) == want) return v;
    return {};
}

bool Request::HasHeader(const std::string& name) const {
    std::string want = Lower(name);
    for (auto& h : headers)
        if (Lower(h.first) == want) return true;
    return false;
}

// One client from accept until its request is complete, refused or out of time. Only the reader
// thread touches it, so it needs no lock. Destroying it does not close fd: whoever removes an
// entry must close the socket or have handed it on.
struct Listener::Connection {
    int fd = -1;
    std::string remote;
    std::string buf;
    // An absolute time, set at accept, after the head and on refusal. Reading does not extend it,
    // so a client that sends a byte now and then still runs out of time.
    Clock::time_point deadline;
    bool headDone = false;
    bool draining = false;  // refused: the reply went out, the rest of the request is read and dropped
    bool chunked = false;
    std::size_t contentLength = 0;
    // What the next bytes of a chunked body are. "4\r\nabcd\r\n0\r\n\r\n" goes Size (4), Data,
    // DataEnd, Size (0), Trailer, and the empty line completes it.
    enum class Chunk { Size, Data, DataEnd, Trailer } chunk = Chunk::Size;
    std::size_t chunkLeft = 0;
    // Counts the trailer lines after the last chunk, not the lines of the head.
    std::size_t headLines = 0;
    Request request;
    bool complete = false;
};

Listener::Listener(int port, Limits limits) : limits_(limits) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no wake pipe");
    // A free port for IPv4 may be taken for IPv6: try a few when any port will do.
    for (int attempt = 0; attempt < (port == 0 ? 8 : 1); ++attempt) {
        std::string why;
        int err = 0;
        listen4_ = OpenListening(AF_INET, port, why, err);
        // The destructor does not run when a constructor throws, so each failing path closes by
        // hand what is open so far.
        if (listen4_ < 0) {
            CloseSocket(wake_[0]);
            CloseSocket(wake_[1]);
            throw std::runtime_error("127.0.0.1:" + std::to_string(port) + ": " + why);
        }
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        ::getsockname(listen4_, reinterpret_cast<sockaddr*>(&bound), &len);
        // With port 0 the kernel chose the number; it is read back so that IPv6 can ask for the
        // same one and clients of either family find the listener on one port.
        port_ = ntohs(bound.sin_port);
        listen6_ = OpenListening(AF_INET6, port_, why, err);
        if (listen6_ >= 0 || (err != EADDRINUSE)) break;  // no IPv6 here: the IPv4 address serves alone
        // The IPv4 socket is given up before the next try, which asks the kernel for a fresh port.
        // A fixed port has a single attempt, so a clash there throws at once.
        CloseSocket(listen4_);
        if (port != 0 || attempt == 7) {
            CloseSocket(wake_[0]);
            CloseSocket(wake_[1]);
            throw std::runtime_error("[::1]:" + std::to_string(port_) + ": " + why);
        }
    }
    // Started last, when the pipe and the listening sockets are in place, because the loop uses
    // them from its first round.
    reader_ = std::thread([this] { ReadLoop(); });
}

Listener::~Listener() {
    Stop();
    // After the join nothing is added to complete_ and nobody polls the wake pipe, so both can be
    // released. Requests still queued are closed without an answer.
    if (reader_.joinable()) reader_.join();
    std::lock_guard lock(mutex_);
    for (auto& r : complete_) ::close(r.socket);
    complete_.clear();
    CloseSocket(wake_[0]);
    CloseSocket(wake_[1]);
}

void Listener::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Repeated calls end here, so the destructor can call this after an earlier stop.
        if (stopped_) return;
        stopped_ = true;
    }
    ready_.notify_all();
    // The condition variable cannot wake a thread that sits in poll, so a byte in the pipe does
    // it. If the pipe is full the write fails without harm, as a full pipe is readable anyway.
    char x = 1;
    (void)!::write(wake_[1], &x, 1);
}

bool Listener::Stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

// Blocks until a request is complete or the listener stops. The stop goes first: requests still
// queued are then closed unanswered and none is returned. The predicate also covers a notification
// that came before the wait began.
std::optional<Request> Listener::WaitContext() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return stopped_ || !complete_.empty(); });
    if (stopped_) {
        for (auto& r : complete_) ::close(r.socket);
        complete_.clear();
        return std::nullopt;
    }
    Request r = std::move(complete_.front());
    complete_.pop_front();
    // From here the caller holds the socket; Reply takes it off this list and closes it.
    answering_.push_back(r.socket);
    return r;
}

// Sends everything or returns false on a broken connection, at the deadline, or shortly after a
// stop. The socket does not block, so a full send buffer leads to a poll of at most 20 ms, after
// which stop and deadline are looked at again.
bool Listener::WriteAll(int fd, const char* data, std::size_t size, Clock::time_point until) {
    std::size_t sent = 0;
    std::optional<Clock::time_point> stopSeen;
    while (sent < size) {
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        auto now = Clock::now();
        // A stop leaves a slow reader a moment, not the whole deadline.
        if (!stopSeen && Stopped()) stopSeen = now;
        if (stopSeen && now - *stopSeen > std::chrono::milliseconds(100)) return false;
        if (now >= until) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 20);
    }
    return true;
}

// Sends the body in chunks of at most piece bytes, which must be above zero because the loop
// advances by it. Ten bytes with a piece of 4 go out as chunks of 4, 4 and 2, then the closing
// zero chunk. The written type "struct Reply" is needed because the plain name means this method
// here.
void Listener::Reply(Request& request, const struct Reply& reply, std::size_t piece) {
    // One deadline for the whole reply, not one per chunk.
    auto until = Clock::now() + limits_.writeTime;
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    if (!reply.contentType.empty()) head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    bool ok = WriteAll(request.socket, head.data(), head.size(), until);
    // A HEAD request gets the headers alone, as HTTP requires.
    if (request.method != "HEAD") {
        for (std::size_t at = 0; ok && at < reply.body.size(); at += piece) {
            std::size_t n = std::min(piece, reply.body.size() - at);
            char size[24];
            int len = std::snprintf(size, sizeof size, "%zx\r\n", n);
            std::string chunk(size, static_cast<std::size_t>(len));
            chunk.append(reply.body, at, n);
            chunk += "\r\n";
            ok = WriteAll(request.socket, chunk.data(), chunk.size(), until);
        }
        // Left out after a failed write, so the client can tell a cut reply from a whole one.
        if (ok) WriteAll(request.socket, "0\r\n\r\n", 5, until);
    }
    {
        // The socket leaves the list while it is still open, so the list never holds a number that
        // the kernel may already have given to another connection.
        std::lock_guard lock(mutex_);
        std::erase(answering_, request.socket);
    }
    ::shutdown(request.socket, SHUT_WR);
    CloseSocket(request.socket);
}

// Answers with a fixed length in one go and keeps the connection in pending_ as draining. Closing
// with unread input could reset the connection and lose the reply. The entry goes when the client
// closes or after one second. The buffer is emptied here, so Parse must not use its old positions
// afterwards.
void Listener::Refuse(Connection& c, int status, const std::string& body) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                       "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    SendNow(c.fd, text);
    ::shutdown(c.fd, SHUT_WR);
    // What the client still sends is read and dropped briefly, so the refusal reaches it.
    c.draining = true;
    c.buf.clear();
    c.deadline = Clock::now() + std::chrono::milliseconds(1000);
}

void Listener::Accept(int listenSocket) {
    for (;;) {
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        int fd =
            ::accept4(listenSocket, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (from.ss_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, text, sizeof text);
        else if (from.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr, text, sizeof text);
        pending_.push_back(std::make_unique<Connection>());
        Connection& c = *pending_.back();
        c.fd = fd;
        c.remote = text;
        c.deadline = Clock::now() + limits_.headTime;
        // Over the limit the oldest unfinished connection gives way, so idle clients cannot shut
        // out a new one. Finished requests have left the list by then and are not affected.
        if (pending_.size() > limits_.maxConnections) {
            ::close(pending_.front()->fd);
            pending_.erase(pending_.begin());
        }
    }
}

// Returns false when the client has closed or the socket failed, and the loop then drops the
// connection. True means it stays, also when it has just been refused or completed, so the caller
// looks at complete first.
bool Listener::ReadSome(Connection& c) {
    // Sixteen reads of 64 KiB allow at most 1 MiB per connection and round.
    char buf[64 * 1024];
    // A bounded share per wake-up: a client that never stops sending cannot keep the loop from
    // the others and from its own deadline.
    for (int share = 0; share < 16; ++share) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (c.draining) continue;
        c.buf.append(buf, static_cast<std::size_t>(n));
        if (!Parse(c)) return true;  // refused (draining) or complete
        if (c.complete) return true;
    }
    return true;
}

// Advances the request by what was read; false once it is complete or refused.
bool Listener::Parse(Connection& c) {
    const std::string errorReply = "{ \n  \"status\": \"13\", \n  \"value\": \"\"\n  }";
    if (!c.headDone) {
        std::size_t end = c.buf.find("\r\n\r\n");
        // The head may arrive in pieces, so each call searches the buffer again until the empty
        // line shows up; meanwhile only its size is checked.
        if (end == std::string::npos) {
            if (c.buf.size() > limits_.maxHeadBytes) Refuse(c, 431, errorReply);
            return !c.draining;
        }
        // A single read can bring an oversized head together with its end, which the check above
        // does not see.
        if (end > limits_.maxHeadBytes) {
            Refuse(c, 431, errorReply);
            return false;
        }
        std::string head = c.buf.substr(0, end);
        c.buf.erase(0, end + 4);
        std::vector<std::string> lines;
        for (std::size_t at = 0;;) {
            std::size_t eol = head.find("\r\n", at);
            lines.push_back(head.substr(at, eol == std::string::npos ? std::string::npos : eol - at));
            if (eol == std::string::npos) break;
            at = eol + 2;
        }
        const std::string& first = lines[0];
        std::size_t s1 = first.find(' ');
        // For "POST /x HTTP/1.1" the blanks are at 4 and 7, giving the method "POST" and the
        // target "/x". Without a first blank there is no second, and the line is refused.
        std::size_t s2 = s1 == std::string::npos ? s1 : first.find(' ', s1 + 1);
        Request& r = c.request;
        if (s2 == std::string::npos || first.compare(s2 + 1, 7, "HTTP/1.") != 0) {
            Refuse(c, 400, errorReply);
            return false;
        }
        r.method = first.substr(0, s1);
        r.target = first.substr(s1 + 1, s2 - s1 - 1);
        // An absolute target names the same path on this listener.
        if (r.target.rfind("http://", 0) == 0) {
            // The search starts behind the seven characters of the scheme, so its own slashes are
            // not taken for the path. A target with a host alone becomes "/".
            std::size_t slash = r.target.find('/', 7);
            r.target = slash == std::string::npos ? "/" : r.target.substr(slash);
        }
        bool methodOk = !r.method.empty() && std::all_of(r.method.begin(), r.method.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_';
        });
        if (!methodOk || r.target.empty() || r.target[0] != '/') {
            Refuse(c, 400, errorReply);
            return false;
        }
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::size_t colon = lines[i].find(':');
            // A line that begins with a blank would continue the previous header; that old form is
            // refused, not joined.
            if (colon == std::string::npos || colon == 0 || lines[i][0] == ' ' || lines[i][0] == '\t') {
                Refuse(c, 400, errorReply);
                return false;
            }
            r.headers.emplace_back(lines[i].substr(0, colon), Trim(lines[i].substr(colon + 1)));
        }
        std::string encoding = Lower(r.Header("Transfer-Encoding"));
        std::string length = r.Header("Content-Length");
        if (!encoding.empty()) {
            // Only plain chunked coding is read, others get 501. A length next to it gives 400,
            // since the two could disagree about where the body ends.
            if (encoding != "chunked" || !length.empty()) {
                Refuse(c, encoding != "chunked" ? 501 : 400, errorReply);
                return false;
            }
            c.chunked = true;
        } else if (!length.empty()) {
            // Digits only and at most 12 of them, so std::stoull can neither throw nor overflow.
            if (length.size() > 12 ||
                !std::all_of(length.begin(), length.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                Refuse(c, 400, errorReply);
                return false;
            }
            c.contentLength = std::stoull(length);
            if (c.contentLength > limits_.maxBodyBytes) {
                Refuse(c, 413, errorReply);
                return false;
            }
        }
        c.headDone = true;
        c.deadline = Clock::now() + limits_.bodyTime;
        if (Lower(r.Header("Expect")) == "100-continue") SendNow(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (!c.chunked) {
        // With neither header the length is 0, so such a request completes right after its head
        // with an empty body. Bytes beyond the length are ignored, as each connection serves one
        // request.
        if (c.buf.size() < c.contentLength) return true;
        c.request.body = c.buf.substr(0, c.contentLength);
        c.complete = true;
        return false;
    }
    // Everything before this position is used up. It is cut from the buffer once at the end, and
    // chunk and chunkLeft carry the state over to the next read.
    std::size_t at = 0;
    for (;;) {
        if (c.chunk == Connection::Chunk::Size || c.chunk == Connection::Chunk::Trailer) {
            std::size_t eol = c.buf.find("\r\n", at);
            if (eol == std::string::npos) {
                // A size or trailer line has to end within 1024 bytes, so a line without end
                // cannot fill the buffer.
                if (c.buf.size() - at > 1024) Refuse(c, 400, errorReply);
                break;
            }
            std::string line = c.buf.substr(at, eol - at);
            at = eol + 2;
            if (c.chunk == Connection::Chunk::Trailer) {
                if (line.empty()) {
                    c.complete = true;
                    return false;
                }
                if (++c.headLines > 100) Refuse(c, 431, errorReply);
                if (c.draining) return false;
                continue;
            }
            // Anything after a semicolon is a chunk extension and is dropped: "1a;x=y" gives 1a,
            // which is 26 bytes. Eight digits at most keep std::stoul in range.
            std::string hex = Trim(line.substr(0, line.find(';')));
            std::size_t size = 0;
            if (hex.empty() || hex.size() > 8 || !std::all_of(hex.begin(), hex.end(), [](char ch) {
                    return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
                })) {
                Refuse(c, 400, errorReply);
                return false;
            }
            size = std::stoul(hex, nullptr, 16);
            // Checked against the announced size, before the chunk's bytes are gathered.
            if (c.request.body.size() + size > limits_.maxBodyBytes) {
                Refuse(c, 413, errorReply);
                return false;
            }
            c.chunk = size == 0 ? Connection::Chunk::Trailer : Connection::Chunk::Data;
            c.chunkLeft = size;
        } else if (c.chunk == Connection::Chunk::Data) {
            std::size_t take = std::min(c.chunkLeft, c.buf.size() - at);
            c.request.body.append(c.buf, at, take);
            at += take;
            c.chunkLeft -= take;
            if (c.chunkLeft > 0) break;
            c.chunk = Connection::Chunk::DataEnd;
        } else {
            if (c.buf.size() - at < 2) break;
            if (c.buf.compare(at, 2, "\r\n") != 0) {
                Refuse(c, 400, errorReply);
                return false;
            }
            at += 2;
            c.chunk = Connection::Chunk::Size;
        }
    }
    // Two of the refusals above leave the loop with a break, so they are caught here.
    if (c.draining) return false;
    c.buf.erase(0, at);
    return true;
}

void Listener::ReadLoop() {
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listen4_, POLLIN, 0});
        if (listen6_ >= 0) fds.push_back({listen6_, POLLIN, 0});
        const std::size_t first = fds.size();
        auto now = Clock::now();
        auto next = now + std::chrono::seconds(1);
        for (auto& c : pending_) {
            fds.push_back({c->fd, POLLIN, 0});
            next = std::min(next, c->deadline);
        }
        // Sleeps until the nearest deadline, one second at most. The cast cuts off fractions, so
        // 2.7 ms becomes 2, and the added 1 makes it 3; without it the loop would wake just before
        // the deadline and spin.
        int wait = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1));
        ::poll(fds.data(), fds.size(), wait);
        if (Stopped()) break;
        // Connections first: a new one may push the oldest out of the list.
        std::vector<Connection*> done;
        std::vector<Connection*> dropped;
        for (std::size_t i = first; i < fds.size(); ++i) {
            // Entry i of fds belongs to pending_[i - first] only while the list stays as it was
            // when fds was built, so removing and accepting wait until after this loop.
            Connection* c = pending_[i - first].get();
            if (fds[i].revents == 0) continue;
            bool open = ReadSome(*c);
            if (c->complete)
                done.push_back(c);
            else if (!open)
                dropped.push_back(c);
        }
        now = Clock::now();
        // Out of time drops a connection, but not one whose request was completed in this round.
        // The search keeps a connection from being listed, and its socket closed, twice.
        for (auto& c : pending_)
            if (!c->complete && now >= c->deadline &&
                std::find(dropped.begin(), dropped.end(), c.get()) == dropped.end())
                dropped.push_back(c.get());
        for (Connection* c : done) {
            c->request.socket = c->fd;
            c->request.remoteAddress = c->remote;
            {
                std::lock_guard lock(mutex_);
                // The socket moves along with the request and now belongs to the queue. The flag
                // complete lies outside the moved part, so the erase below can still read it.
                complete_.push_back(std::move(c->request));
            }
            ready_.notify_one();
        }
        for (Connection* c : dropped) ::close(c->fd);
        std::erase_if(pending_, [&](const std::unique_ptr<Connection>& c) {
            return c->complete || std::find(dropped.begin(), dropped.end(), c.get()) != dropped.end();
        });
        // Index 0 is the wake pipe; the listening sockets follow up to first.
        for (std::size_t i = 1; i < first; ++i)
            if (fds[i].revents & POLLIN) Accept(fds[i].fd);
        char sink[16];
        // Empties the pipe so the next poll does not return at once; the read end does not block,
        // so the loop ends when nothing is left.
        while (::read(wake_[0], sink, sizeof sink) > 0) {
        }
    }
    for (auto& c : pending_) ::close(c->fd);
    pending_.clear();
    CloseSocket(listen4_);
    CloseSocket(listen6_);
}

// ---------------------------------------------------------------- character encodings

namespace {

// Appends one code point in one to four bytes. U+20AC takes the three-byte branch and becomes E2
// 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns false with a reason for an odd length or a lone surrogate; out then keeps what was
// decoded before, so it is of use only on true.
bool FromUtf16(const std::string& in, bool bigEndian, std::string& out, std::string& why) {
    if (in.size() % 2 != 0) {
        why = "a UTF-16 body of an odd number of bytes";
        return false;
    }
    auto unit = [&](std::size_t i) -> char16_t {
        auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i < in.size(); i += 2) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate at the very end gets 0 as its partner, which fails the range check
            // below.
            char16_t low = i + 3 < in.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                why = "a UTF-16 body with an unpaired surrogate";
                return false;
            }
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step after it
            // skips the low half.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            why = "a UTF-16 body with an unpaired surrogate";
            return false;
        } else {
            AppendUtf8(out, u);
        }
    }
    return true;
}

// Returns the first charset parameter in lower case and without its quotes, or an empty text when
// there is none; text/plain; charset="UTF-16" gives utf-16. The media type itself plays no part.
std::string Charset(const std::string& contentType) {
    std::size_t at = 0;
    while ((at = contentType.find(';', at)) != std::string::npos) {
        ++at;
        std::size_t end = contentType.find(';', at);
        std::string param = Trim(contentType.substr(at, end == std::string::npos ? end : end - at));
        std::size_t eq = param.find('=');
        if (eq != std::string::npos && Lower(Trim(param.substr(0, eq))) == "charset") {
            std::string v = Trim(param.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return Lower(v);
        }
    }
    return {};
}

}  // namespace

bool DecodeBody(const std::string& body, const std::string& contentType, std::string& utf8,
                std::string& why) {
    const std::string cs = Charset(contentType);
    utf8.clear();
    if (cs.empty() || cs == "utf-8" || cs == "utf8") {
        // UTF-8 is also the choice when no charset is declared. The bytes are copied as they are,
        // apart from a leading byte order mark.
        utf8 = body.rfind("\xEF\xBB\xBF", 0) == 0 ? body.substr(3) : body;
        return true;
    }
    if (cs == "us-ascii" || cs == "ascii") {
        if (std::any_of(body.begin(), body.end(),
                        [](char ch) { return static_cast<unsigned char>(ch) > 0x7F; })) {
            why = "a US-ASCII body with bytes above 127";
            return false;
        }
        utf8 = body;
        return true;
    }
    if (cs == "iso-8859-1" || cs == "iso8859-1" || cs == "iso_8859-1" || cs == "latin1" || cs == "latin-1" ||
        cs == "l1" || cs == "cp819") {
        // Each Latin-1 byte is its own code point and needs at most two bytes: E9 becomes C3 A9.
        utf8.reserve(body.size() * 2);
        for (char ch : body) AppendUtf8(utf8, static_cast<unsigned char>(ch));
        return true;
    }
    if (cs == "utf-16" || cs == "utf-16le" || cs == "utf-16be" || cs == "utf16") {
        // Plain UTF-16 without a mark is read as big-endian.
        bool big = cs != "utf-16le";
        std::string rest = body;
        if (rest.size() >= 2) {
            auto a = static_cast<unsigned char>(rest[0]), b = static_cast<unsigned char>(rest[1]);
            bool bomBig = a == 0xFE && b == 0xFF, bomLittle = a == 0xFF && b == 0xFE;
            // A mark decides for plain UTF-16 and is dropped when it matches the declared order.
            if ((cs == "utf-16" || cs == "utf16") && (bomBig || bomLittle)) {
                big = bomBig;
                rest.erase(0, 2);
            } else if ((big && bomBig) || (!big && bomLittle)) {
                rest.erase(0, 2);
            }
        }
        return FromUtf16(rest, big, utf8, why);
    }
    why = "an unknown character encoding \"" + cs + "\"";
    return false;
}

}  // namespace Ovix::http
