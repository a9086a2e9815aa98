#pragma once
// The agent's scene component. It owns the HTTP listener (loopback only) and the job queue.
//
// Threads: the listener's reader accepts connections and reads requests side by side, each within
// short deadlines; the listener thread (Run) answers the complete ones one at a time: it parses
// the body, queues a Job and waits for it; the main thread's Update takes the head of the queue
// and processes it, one job per frame. Stopping answers every waiting job with the default
// error reply and closes the listener at once, so no request waits for a main thread that no
// longer pumps and the stop waits for no client.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Ovix/Job.h"
#include "engine/Component.h"
#include "engine/ui/Event.h"

namespace Ovix {

namespace http {
class Listener;
struct Request;
}  // namespace http

using ListenerStartedEventHandler = engine::ui::Event<>;
using LIstenerStoppedEventHandler = engine::ui::Event<>;

class Server : public engine::Component {
public:
    enum class EServerState { STOPPED = 0, STARTED = 1 };
    enum class EServerStateTransition { NONE = 0, STOPPING = 1, STARTING = 2 };
    static constexpr int kPort = 14813;
    static constexpr const char* kRequestsNamespace = "Ovix.Requests";

    Server();
    ~Server() override;

    // The commands in registration order (the order GetCommandList answers).
    static const std::vector<std::string>& CommandNames();
    // A new command object of that name with these parameters, or none for an unknown name.
    static std::unique_ptr<JobRequest> CreateRequest(const std::string& name, const Json& params);

    // The port, 14813 unless a test chose another (0: any free port, known once started).
    // Set before the component is enabled. Test runs (TW_TEST=1) may also name one in
    // TW_AGENT_PORT, for the game binary they start.
    void SetPort(int port) { port_ = port; }
    int Port() const { return port_; }
    const std::vector<std::string>& requestCommands() const { return requestCommands_; }
    EServerState State() const { return state_; }
    std::string ListenerURI() const;
    bool AcceptConnections() const { return static_cast<bool>(listener_); }
    float DeviceScreenScalar() const { return 1.0f; }

    ListenerStartedEventHandler Started;
    LIstenerStoppedEventHandler Stopped;

    // The registry. AddActionHandler refuses a type that makes no command (no maker or no name)
    // and one whose name is taken; AddActionHandlers enters every command of the agent's namespace.
    void AddActionHandler(const std::string& name, const HandlerType& type);
    void AddActionHandlers();
    // The types of that namespace in `types` that are not registered yet, in their order.
    std::vector<HandlerType> GetTypesInNameSpace(const std::vector<HandlerType>& types,
                                                 std::string_view nameSpace) const;

    // Parses a body and queues its job; none when the request is refused.
    std::shared_ptr<Job> QueueActionRequest(const std::string& body);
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
    struct Answer {
        int status = 200;
        std::string contentType;
        std::string body;
    };
    void StartServer();
    void StopServer();
    void CloseServer();
    // Listener thread: waits for each complete request and answers it.
    void Run();
    std::optional<http::Request> WaitContext();
    Answer AcceptContext(const http::Request& request);
    void PumpJobs();

    int port_ = kPort;
    std::unique_ptr<http::Listener> listener_;
    std::thread listenerThread_;
    EServerState state_ = EServerState::STOPPED;
    EServerStateTransition stateTransition_ = EServerStateTransition::NONE;
    std::map<std::string, HandlerType> requestCommandTypes_;  // complete before the listener starts
    std::vector<std::string> requestCommands_;
    std::mutex queueMutex_;
    std::deque<std::shared_ptr<Job>> requestJobs_;
    bool accepting_ = false;  // under queueMutex_
};

}  // namespace Ovix
