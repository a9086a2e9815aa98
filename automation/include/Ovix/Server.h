#pragma once
// The agent's scene component. It owns the HTTP listener (loopback only) and the job queue.
//
// Threads: the listener thread accepts one request at a time; its handler (an I/O thread) parses
// the body, queues a Job and waits for it; the main thread's Update takes the head of the queue
// and processes it, one job per frame. Stopping answers every waiting job with the default
// error reply, so no request waits for a main thread that no longer pumps.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Ovix/Job.h"
#include "engine/Component.h"
#include "engine/ui/Event.h"

namespace httplib {
class Server;
}

namespace Ovix {

class Server : public engine::Component {
public:
    enum class EServerState { STOPPED = 0, STARTED = 1 };
    enum class EServerStateTransition { NONE = 0, STOPPING = 1, STARTING = 2 };
    static constexpr int kPort = 14813;

    Server();
    ~Server() override;

    // The commands in registration order (the order GetCommandList answers).
    static const std::vector<std::string>& CommandNames();
    // A new command object of that name with these parameters, or none for an unknown name.
    static std::unique_ptr<JobRequest> CreateRequest(const std::string& name, const Json& params);

    // Tests listen elsewhere; set before the component is enabled.
    void SetPort(int port) { port_ = port; }
    int Port() const { return port_; }
    const std::vector<std::string>& requestCommands() const { return requestCommands_; }
    EServerState State() const { return state_; }
    std::string ListenerURI() const;
    bool AcceptConnections() const { return static_cast<bool>(listener_); }
    float DeviceScreenScalar() const { return 1.0f; }

    // Raised after the listener started and after it stopped.
    engine::ui::Event<> Started;
    engine::ui::Event<> Stopped;

    // Parses a body and queues its job; none when the request is refused.
    std::shared_ptr<Job> QueueActionRequest(const std::string& body);
    // The default reply for a path and body, as the listener answers them (waits for the job).
    std::string Answer(const std::string& path, const std::string& body);
    void Transition(EServerStateTransition requested);

    void OnCreate() override;
    void OnActivate() override;
    void Start() override;
    void Update() override;
    void OnDeactivate() override;
    void OnTeardown() override;

    // Requests that reach the listener: only from this machine, with a loopback Host and no
    // browser Origin (a web page must not drive the game).
    static bool IsLocalRequest(const std::string& remoteAddress, const std::string& host, bool hasOrigin);

private:
    void StartServer();
    void StopServer();
    void PumpJobs();

    int port_ = kPort;
    std::unique_ptr<httplib::Server> listener_;
    std::thread listenerThread_;
    EServerState state_ = EServerState::STOPPED;
    EServerStateTransition stateTransition_ = EServerStateTransition::NONE;
    std::vector<std::string> requestCommands_;
    std::mutex queueMutex_;
    std::deque<std::shared_ptr<Job>> requestJobs_;
    bool accepting_ = false;        // under queueMutex_
    std::atomic<int> inFlight_{0};  // requests read and not yet fully answered
};

}  // namespace Ovix
