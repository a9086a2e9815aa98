#include "Ovix/Server.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Listener.h"
#include "Ovix/Requests.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace Ovix {

namespace {
constexpr std::size_t kPieceBytes = 1000;
constexpr const char* kAliveText = "Appium-Ovix Socket Server Ready";
const char* kLoopback = "127.0.0.1";
const char* kJsonType = "application/json; charset=utf-8";
const char* kTextType = "text/plain; charset=utf-8";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

Server::Server() {
    // Test runs start the game on a port of their own, so they collide with nothing on the machine.
    const char* test = std::getenv("TW_TEST");
    const char* port = std::getenv("TW_AGENT_PORT");
    if (test && std::string(test) == "1" && port) {
        int n = -1;
        auto [end, ec] = std::from_chars(port, port + std::strlen(port), n);
        if (ec == std::errc() && *end == '\0' && n >= 0 && n <= 65535) port_ = n;
    }
}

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

// ---------------------------------------------------------------- registry

void Server::AddActionHandler(const std::string& name, const HandlerType& type) {
    if (name.empty() || !type.make)
        throw std::invalid_argument("Server: requestType must be of type JobRequest");
    if (requestCommandTypes_.count(name))
        throw std::invalid_argument("Server: a command named " + name + " is registered already");
    requestCommandTypes_.emplace(name, type);
    requestCommands_.push_back(name);
}

std::vector<HandlerType> Server::GetTypesInNameSpace(const std::vector<HandlerType>& types,
                                                     std::string_view nameSpace) const {
    std::vector<HandlerType> out;
    for (auto& t : types)
        if (t.nameSpace == nameSpace && t.make && !requestCommandTypes_.count(t.name)) out.push_back(t);
    return out;
}

void Server::AddActionHandlers() {
    for (auto& type : GetTypesInNameSpace(Requests::CommandTable(), kRequestsNamespace))
        AddActionHandler(type.name, type);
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

// Types entered before the component woke (tests) stay; the namespace's own follow.
void Server::OnCreate() { AddActionHandlers(); }

void Server::OnActivate() {
    if (stateTransition_ != EServerStateTransition::NONE || state_ != EServerState::STOPPED) return;
    stateTransition_ = EServerStateTransition::STARTING;
    try {
        StartServer();
    } catch (const std::exception& e) {
        // The component stays STOPPED and the marker STARTING: later enables do not retry.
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

void Server::OnTeardown() { CloseServer(); }

void Server::CloseServer() {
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
    try {
        listener_ = std::make_unique<http::Listener>(port_);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Server: the HTTP listener cannot be opened (") + e.what() +
                                 "); the agent cannot provide Appium with data");
    }
    port_ = listener_->Port();
    {
        std::lock_guard lock(queueMutex_);
        accepting_ = true;
    }
    listenerThread_ = std::thread([this] { Run(); });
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
    if (listener_) listener_->Stop();
    if (listenerThread_.joinable()) listenerThread_.join();
    listener_.reset();
    Stopped.Invoke();
    engine::Log::Info("Server: Stopped Ovix Server");
}

std::optional<http::Request> Server::WaitContext() { return listener_->WaitContext(); }

void Server::Run() {
    while (auto request = WaitContext()) {
        Answer answer;
        try {
            answer = AcceptContext(*request);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Server: request failed: ") + e.what());
            answer = {200, kJsonType, ErrorResponse().Text()};
        }
        listener_->Reply(*request, http::Reply{answer.status, answer.contentType, answer.body}, kPieceBytes);
    }
}

Server::Answer Server::AcceptContext(const http::Request& request) {
    if (!IsLocalRequest(request.remoteAddress, request.Header("Host"), request.HasHeader("Origin"))) {
        engine::Log::Warning("Server: refused a request that is not from this machine's own driver");
        return {403, kTextType, ""};
    }
    const std::string& path = request.target;
    if (path.rfind("/alive", 0) == 0) return {200, kTextType, kAliveText};
    if (path.rfind("/action", 0) == 0) {
        std::string body, why;
        if (!http::DecodeBody(request.body, request.Header("Content-Type"), body, why)) {
            engine::Log::Warning("Server: the action body is refused: " + why);
        } else if (auto job = QueueActionRequest(body)) {
            std::string reply = job->Await();
            job->Dispose();
            return {200, kJsonType, reply};
        }
    }
    return {200, kJsonType, ErrorResponse().Text()};
}

std::shared_ptr<Job> Server::QueueActionRequest(const std::string& body) {
    std::string refusal;
    auto parsed = ParseActionRequest(body, &refusal);
    if (!parsed) {
        engine::Log::Warning(refusal);
        return nullptr;
    }
    auto type = requestCommandTypes_.find(parsed->action);
    if (type == requestCommandTypes_.end()) {
        engine::Log::Warning("Server: unhandled action: " + parsed->action);
        return nullptr;
    }
    std::unique_ptr<JobRequest> request;
    try {
        request = type->second.make(std::move(parsed->params));
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Server: ") + e.what());
        return nullptr;
    }
    auto job = std::make_shared<Job>(std::move(request));
    std::lock_guard lock(queueMutex_);
    if (!accepting_) return nullptr;
    requestJobs_.push_back(job);
    return job;
}

// ---------------------------------------------------------------- main thread

void Server::PumpJobs() {
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(queueMutex_);
        if (requestJobs_.empty()) return;
        job = requestJobs_.front();
    }
    if (job->Overdue(engine::Time::realTime())) {
        // No command may hold the queue for good.
        engine::Log::Warning("Server: " + job->Request().Name() + " did not finish in time and is ended");
        JobResponse r = StringResponse(job->Request().Name() + " did not finish in time");
        r.SetStatus(JobResponse::EStatus::UnhandledError);
        job->Abandon(std::move(r));
    } else {
        engine::Log::Info("Process.Ovix.Requests." + job->Request().Name());
        job->Process();
    }
    if (job->IsComplete()) {
        std::lock_guard lock(queueMutex_);
        if (!requestJobs_.empty() && requestJobs_.front() == job) requestJobs_.pop_front();
    }
}

}  // namespace Ovix
