#include "Ovix/Server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "Ovix/Requests.h"
#include "engine/Log.h"

namespace Ovix {

namespace {
constexpr std::size_t kPieceBytes = 1000;
constexpr const char* kAliveText = "Appium-Ovix Socket Server Ready";
const char* kLoopback = "127.0.0.1";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

Server::Server() = default;

Server::~Server() {
    if (listener_ || listenerThread_.joinable()) StopServer();
}

const std::vector<std::string>& Server::CommandNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (auto& e : Requests::CommandTable()) out.push_back(e.name);
        return out;
    }();
    return names;
}

std::unique_ptr<JobRequest> Server::CreateRequest(const std::string& name, const Json& params) {
    for (auto& e : Requests::CommandTable())
        if (e.name == name) return e.make(params);
    return nullptr;
}

std::string Server::ListenerURI() const {
    return std::string("http://") + kLoopback + ":" + std::to_string(port_);
}

bool Server::IsLocalRequest(const std::string& remoteAddress, const std::string& host, bool hasOrigin) {
    if (hasOrigin) return false;
    if (remoteAddress != "127.0.0.1" && remoteAddress != "::1" && remoteAddress != "::ffff:127.0.0.1")
        return false;
    std::string name;
    if (!host.empty() && host[0] == '[') {
        auto close = host.find(']');
        if (close == std::string::npos) return false;
        name = host.substr(1, close - 1);
    } else {
        name = host.substr(0, host.find(':'));
    }
    name = Lower(name);
    return name == "127.0.0.1" || name == "localhost" || name == "::1";
}

// ---------------------------------------------------------------- hooks

void Server::OnCreate() {
    requestCommands_.clear();
    for (auto& e : Requests::CommandTable()) requestCommands_.push_back(e.name);
}

void Server::OnActivate() {
    if (stateTransition_ != EServerStateTransition::NONE || state_ != EServerState::STOPPED) return;
    stateTransition_ = EServerStateTransition::STARTING;
    try {
        StartServer();
    } catch (const std::exception& e) {
        // The marker stays STARTING: later enables do not retry.
        engine::Log::Error(e.what());
        return;
    }
    state_ = EServerState::STARTED;
    stateTransition_ = EServerStateTransition::NONE;
}

void Server::Start() {
    engine::Log::Info(std::string("Server started. Listening on URI: ") + kLoopback + ":" +
                      std::to_string(port_));
}

void Server::Update() { PumpJobs(); }

void Server::OnDeactivate() {
    if (stateTransition_ != EServerStateTransition::NONE || state_ != EServerState::STARTED) return;
    stateTransition_ = EServerStateTransition::STOPPING;
    StopServer();
    state_ = EServerState::STOPPED;
    stateTransition_ = EServerStateTransition::NONE;
}

void Server::OnTeardown() {
    engine::Log::Info("Server: Closing Ovix Server");
    if (state_ == EServerState::STARTED) {
        StopServer();
        state_ = EServerState::STOPPED;
        stateTransition_ = EServerStateTransition::NONE;
    }
}

void Server::Transition(EServerStateTransition requested) {
    if (requested == stateTransition_) return;
    if (requested == EServerStateTransition::STARTING)
        OnActivate();
    else if (requested == EServerStateTransition::STOPPING)
        OnDeactivate();
}

// ---------------------------------------------------------------- listener

void Server::StartServer() {
    auto listener = std::make_unique<httplib::Server>();
    // One request at a time, one request per connection: a second driver waits for the first.
    listener->new_task_queue = [] { return new httplib::ThreadPool(1); };
    listener->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        ++inFlight_;
        if (!IsLocalRequest(req.remote_addr, req.get_header_value("Host"), req.has_header("Origin"))) {
            engine::Log::Warning("Server: refused a request that is not from this machine's own driver");
            res.status = 403;
            --inFlight_;
            return;
        }
        std::string reply;
        try {
            reply = Answer(req.target.empty() ? req.path : req.target, req.body);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Server: request failed: ") + e.what());
            reply = ErrorResponse().Text();
        }
        auto text = std::make_shared<std::string>(std::move(reply));
        res.set_chunked_content_provider(
            "",
            [text](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= text->size()) {
                    sink.done();
                    return true;
                }
                std::size_t n = std::min(kPieceBytes, text->size() - offset);
                return sink.write(text->data() + offset, n);
            },
            [this](bool) { --inFlight_; });
    };
    const char* any = ".*";
    listener->Get(any, handler);
    listener->Post(any, handler);
    listener->Put(any, handler);
    listener->Patch(any, handler);
    listener->Delete(any, handler);
    listener->Options(any, handler);
    if (!listener->bind_to_port(kLoopback, port_))
        throw std::runtime_error("Server: the HTTP listener is unsupported here (port " +
                                 std::to_string(port_) +
                                 " cannot be opened); the agent cannot provide Appium with data");
    {
        std::lock_guard lock(queueMutex_);
        accepting_ = true;
    }
    listener_ = std::move(listener);
    httplib::Server* raw = listener_.get();
    listenerThread_ = std::thread([raw] {
        if (!raw->listen_after_bind()) engine::Log::Error("Server: the listener stopped after a failure");
    });
    // A stop before the loop runs would be missed by the listener: start only once it listens.
    for (int i = 0; i < 2000 && !raw->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Started.Invoke();
    engine::Log::Info("Server: Started Ovix Server");
}

void Server::StopServer() {
    std::deque<std::shared_ptr<Job>> waiting;
    {
        std::lock_guard lock(queueMutex_);
        accepting_ = false;
        waiting.swap(requestJobs_);
    }
    // The main thread will not pump again: release every request that waits for it.
    for (auto& job : waiting) job->Abandon(ErrorResponse());
    // The listener drops replies still being written when it stops: let the released ones go out.
    for (int i = 0; i < 400 && inFlight_ > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (listener_) listener_->stop();
    if (listenerThread_.joinable()) {
        // The loop may still be starting up: stop again until it has ended.
        for (int i = 0; i < 2000 && listener_ && listener_->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            listener_->stop();
        }
        listenerThread_.join();
    }
    listener_.reset();
    Stopped.Invoke();
    engine::Log::Info("Server: Stopped Ovix Server");
}

std::shared_ptr<Job> Server::QueueActionRequest(const std::string& body) {
    std::string refusal;
    auto parsed = ParseActionRequest(body, &refusal);
    if (!parsed) {
        engine::Log::Warning(refusal);
        return nullptr;
    }
    std::unique_ptr<JobRequest> request;
    try {
        request = CreateRequest(parsed->action, parsed->params);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Server: ") + e.what());
        return nullptr;
    }
    if (!request) {
        engine::Log::Warning("Server: unhandled action: " + parsed->action);
        return nullptr;
    }
    auto job = std::make_shared<Job>(std::move(request));
    std::lock_guard lock(queueMutex_);
    if (!accepting_) return nullptr;
    requestJobs_.push_back(job);
    return job;
}

std::string Server::Answer(const std::string& path, const std::string& body) {
    if (path.rfind("/alive", 0) == 0) return kAliveText;
    if (path.rfind("/action", 0) == 0) {
        if (auto job = QueueActionRequest(body)) return job->Await();
    }
    return ErrorResponse().Text();
}

// ---------------------------------------------------------------- main thread

void Server::PumpJobs() {
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(queueMutex_);
        if (requestJobs_.empty()) return;
        job = requestJobs_.front();
    }
    engine::Log::Info("Process.Ovix.Requests." + job->Request().Name());
    job->Process();
    if (job->IsComplete()) {
        std::lock_guard lock(queueMutex_);
        if (!requestJobs_.empty() && requestJobs_.front() == job) requestJobs_.pop_front();
    }
}

}  // namespace Ovix
