#pragma once
// Jobs: one command on its way from the I/O thread to the main thread and back.
//
//   JobResponse   the reply: {"status": "<number>", "value": <text | object | array>}, every leaf a text
//   JobRequest    base of every command; reads its "params" when it needs them; Process runs on the
//                 main thread and returns a reply, or none to be called again on the next frame
//   Job           request, reply, state, and the completion signal the I/O thread waits on
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Ovix {

struct ElementRef;
using Json = nlohmann::ordered_json;

class JobResponse {
public:
    // The status numbers of the WebDriver JSON wire protocol; the agent uses Success and UnhandledError.
    enum class EStatus {
        Success = 0,
        IndexOutOfBounds = 1,
        NoCollection = 2,
        NoString = 3,
        NoStringLength = 4,
        NoStringWrapper = 5,
        NoSuchDriver = 6,
        NoSuchElement = 7,
        NoSuchFrame = 8,
        UnknownCommand = 9,
        ObsoleteElement = 10,
        ElementNotDisplayed = 11,
        InvalidElementState = 12,
        UnhandledError = 13,
        ExpectedError = 14,
        ElementNotSelectable = 15,
        NoSuchDocument = 16,
        UnexpectedJavaScriptError = 17,
        NoScriptResult = 18,
        XPathLookupError = 19,
        NoSuchCollection = 20,
        Timeout = 21,
        NullPointer = 22,
        NoSuchWindow = 23,
        InvalidCookieDomain = 24,
        UnableToSetCookie = 25,
        UnexpectedAlertOpen = 26,
        NoAlertPresent = 27,
        AsyncScriptTimeout = 28,
        InvalidElementCoordinates = 29,
        InvalidSelector = 32,
    };

    // Status 0 and a text value.
    explicit JobResponse(std::string text = {});
    // Status 0 and a JSON value whose leaves are all texts (objects keep their member order).
    static JobResponse FromJson(Json value);

    EStatus Status() const;
    void SetStatus(EStatus status);
    const Json& Content() const { return node_["value"]; }
    void SetContent(Json value);
    const Json& Node() const { return node_; }

    // The reply text: two blanks of indentation per level, every leaf a quoted, escaped text.
    std::string Text() const;

private:
    Json node_;
};

JobResponse StringResponse(std::string text = {});
// Status 13 with an empty value: the endpoint's default error reply.
JobResponse ErrorResponse();

// Turns one array entry into the object whose members are written for it.
template <class T>
using ArrayEntryFormatter = std::function<Json(const T& entry)>;

// Replies whose value is an object or an array of objects.
struct JSONResponse {
    // The object's members in their order, each leaf written as its text.
    static JobResponse FromObject(Json object) { return JobResponse::FromJson(std::move(object)); }
    // One object per entry in array order, each first passed through the formatter when given.
    template <class T>
    static JobResponse FromArray(const std::vector<T>& entries, const ArrayEntryFormatter<T>& formatter) {
        Json list = Json::array();
        for (const T& e : entries) list.push_back(formatter(e));
        return JobResponse::FromJson(std::move(list));
    }
    static JobResponse FromArray(const Json& entries, const ArrayEntryFormatter<Json>& formatter = {}) {
        Json list = Json::array();
        if (entries.is_array())
            for (const Json& e : entries) list.push_back(formatter ? formatter(e) : e);
        return JobResponse::FromJson(std::move(list));
    }
};
// The reply text of any JSON node written as the reply writes it (depth 0 = the reply itself).
std::string WriteReplyNode(const Json& node, int depth = 0);

// Every command derives from this. Parameters are read when a command needs them.
class JobRequest {
public:
    // `data` is the request's "params" object; a missing one is refused.
    explicit JobRequest(Json data);
    virtual ~JobRequest() = default;
    virtual std::string Name() const = 0;
    // Main thread. A reply, or none to be processed again on the next frame. Throws on failure.
    virtual std::optional<JobResponse> Process() = 0;

    // The element registry and lookup (main thread only).
    static std::string ConstructElementId(const ElementRef& element);
    static void RegisterElement(const std::string& id, const ElementRef& element);
    // Throws when the id names no live element.
    static ElementRef GetElementById(const std::string& id);
    static void ForgetElementsForTests();

    const Json& Data() const { return data_; }
    // The member's text (none when absent; numbers and flags in their JSON text).
    std::optional<std::string> TextParam(const std::string& key) const;
    // The member as a float: 0 when absent or not a number.
    float NumberParam(const std::string& key) const;
    // The member as a flag: false when absent.
    bool FlagParam(const std::string& key) const;

private:
    Json data_;
};

// One command class of the registry: its class name, its namespace and how it is made from its
// "params". Only types whose maker builds a JobRequest can be entered.
struct HandlerType {
    std::string name;
    std::string nameSpace;
    std::function<std::unique_ptr<JobRequest>(Json params)> make;
};

class Job {
public:
    enum class EState { IDLE = 0, RUNNING = 1, COMPLETE = 2, ERROR = 3 };
    // The longest a job may run, in real time, before it is answered with an error.
    static constexpr std::chrono::seconds kLongestRun{45};

    explicit Job(std::unique_ptr<JobRequest> request) : request_(std::move(request)) {}

    JobRequest& Request() const { return *request_; }
    EState State() const;
    bool IsComplete() const;
    // Main thread: one step of the command.
    void Process();
    // Ends the job with this reply (used when the server stops under a waiting request).
    void Abandon(JobResponse response);
    // I/O thread: waits for the end, at most `longest`, and returns the reply text; a job that
    // has not ended by then is ended with the default error reply.
    std::string Await(std::chrono::milliseconds longest = kLongestRun + std::chrono::seconds(10));
    // Releases the job: one that has not ended yet ends with the default error reply, so nothing
    // waits for it any more.
    void Dispose();
    // Main thread: true once the job has been running longer than kLongestRun of real time
    // (`now`, the engine's real time in seconds).
    bool Overdue(double now);

private:
    void Finish(EState state, JobResponse response);

    std::unique_ptr<JobRequest> request_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    EState state_ = EState::IDLE;
    std::optional<JobResponse> response_;
    std::optional<double> firstRun_;  // main thread
};

// A body parsed into its command and parameters, or none (with the reason) when it is refused.
struct ActionRequest {
    std::string action;
    Json params;
};
// The largest body the agent reads.
inline constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;
std::optional<ActionRequest> ParseActionRequest(const std::string& body, std::string* refusal);

}  // namespace Ovix
