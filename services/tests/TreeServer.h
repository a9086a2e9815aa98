/*
 * Answers HTTP requests on a background thread while the test reads and changes the same tree
 * directly through Get and Put. Both ways split a path into segments and end in At or Set, with
 * one mutex around them. The constructor returns only when the server is listening, so Address()
 * can be used at once, and the destructor stops the server before the tree goes away.
 */
#pragma once
// A small stand-in for the cloud database's REST side on 127.0.0.1: one JSON tree; GET, PUT and
// PATCH on <path>.json with the same tree semantics as the vendor's service. Writes can be refused
// (503) to play an unreachable server while reads still answer, or refused (403) under a path that
// holds a chosen text; a hook runs between taking a read's answer and sending it (a slow read).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace svctest {

class TreeServer {
public:
    using Json = nlohmann::ordered_json;

    TreeServer() {
        // The captured part is the path without the leading slash and ".json": "/a/b.json" gives
        // "a/b", and "/.json" gives the root.
        server_.Get(R"(/(.*)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
            std::string answer;
            {
                // The lock ends before the hook runs, so the hook may call Put or Get without a
                // deadlock. What it writes does not show in the answer already taken.
                std::lock_guard lock(mutex_);
                ++gets;
                auth.push_back(req.get_param_value("auth"));
                answer = At(Split(req.matches[1])).dump();
            }
            if (beforeAnswer) beforeAnswer();
            res.set_content(answer, "application/json");
        });
        server_.Put(R"(/(.*)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
            // Refused before anything is recorded: a 503 leaves no auth entry and no count, while
            // a 403 below leaves the auth entry but no count.
            if (!acceptWrites) return void(res.status = 503);
            std::lock_guard lock(mutex_);
            auth.push_back(req.get_param_value("auth"));
            if (!refuseUnder.empty() && std::string(req.matches[1]).find(refuseUnder) != std::string::npos)
                return void(res.status = 403);
            ++puts;
            ++writes;
            Set(Split(req.matches[1]), Json::parse(req.body));
            res.set_content(req.body, "application/json");
        });
        server_.Patch(R"(/(.*)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
            if (!acceptWrites) return void(res.status = 503);
            std::lock_guard lock(mutex_);
            auth.push_back(req.get_param_value("auth"));
            // Unlike PUT, this searches the raw body and not the request path, so a match in any
            // key or value refuses the whole patch.
            if (!refuseUnder.empty() && req.body.find(refuseUnder) != std::string::npos)
                return void(res.status = 403);
            ++patches;
            ++writes;
            auto base = Split(req.matches[1]);
            const Json body = Json::parse(req.body);
            // A key may itself be a path: base "u/7" with key "a/b" sets u/7/a/b and leaves its
            // siblings alone. The lock covers the whole loop, so no reader sees half a patch.
            for (auto& [key, value] : body.items()) {
                auto path = base;
                for (auto& seg : Split(key)) path.push_back(seg);
                Set(path, value);
            }
            res.set_content(req.body, "application/json");
        });
        // Binding comes before the thread starts, so the port is known by the time Address() is
        // called. The system picks a free one.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TreeServer() {
        // stop() makes the listening call return; without it the join would wait forever.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Returns a copy, so nothing refers to the tree after the lock is released. Direct access
    // skips the counters and the refusals.
    Json Get(const std::vector<std::string>& path) {
        std::lock_guard lock(mutex_);
        return At(path);
    }
    void Put(const std::vector<std::string>& path, const Json& value) {
        std::lock_guard lock(mutex_);
        Set(path, value);
    }

    // Writes the server took (both kinds), and the "auth" parameter of every request.
    std::vector<std::string> Auth() {
        std::lock_guard lock(mutex_);
        return auth;
    }

    std::atomic<bool> acceptWrites{true};
    std::string refuseUnder;  // set before the first request
    std::function<void()> beforeAnswer;
    int gets = 0, puts = 0, patches = 0;
    // Atomic, so a test can poll it while requests are running.
    std::atomic<int> writes{0};

private:
    // Empty segments are dropped: "a//b/" gives "a" and "b", and an empty text gives no segments,
    // which means the root.
    static std::vector<std::string> Split(const std::string& s) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= s.size() && !s.empty()) {
            auto slash = s.find('/', start);
            std::string seg = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!seg.empty()) out.push_back(seg);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return out;
    }
    // The caller must hold mutex_. A missing path reads as JSON null, and arrays are not entered.
    Json At(const std::vector<std::string>& path) const {
        const Json* at = &tree_;
        for (auto& seg : path) {
            if (!at->is_object() || !at->contains(seg)) return nullptr;
            at = &(*at)[seg];
        }
        return *at;
    }
    // The caller must hold mutex_. A plain value in the way is replaced by an object: with 5 at
    // "a", setting a/b to 1 leaves {"a":{"b":1}}. An empty path replaces the whole tree.
    void Set(const std::vector<std::string>& path, const Json& value) {
        Json* at = &tree_;
        for (auto& seg : path) {
            if (!at->is_object()) *at = Json::object();
            at = &(*at)[seg];
        }
        *at = value;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    Json tree_ = Json::object();
    std::vector<std::string> auth;
};

}  // namespace svctest
