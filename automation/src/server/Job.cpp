/*
 * Carries a driver's request from its JSON body to a text reply. ParseActionRequest checks the
 * body, JobRequest reads typed parameters, and Job runs the request, possibly over several frames,
 * while another thread waits in Await. State and response are guarded by one mutex, and the first
 * final state wins, so a late result cannot replace an answer already given. Replies are JSON
 * objects with a status and a value whose leaves are all texts.
 */
#include "Ovix/Job.h"

#include <charconv>
#include <limits>
#include <stdexcept>

#include "platform/BoundedJson.h"

namespace Ovix {

// ---------------------------------------------------------------- replies

namespace {

// Every leaf of a reply is a text: numbers and flags become their JSON text.
Json AsTextLeaves(const Json& v) {
    if (v.is_object()) {
        Json out = Json::object();
        for (auto& [k, m] : v.items()) out[k] = AsTextLeaves(m);
        return out;
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (auto& m : v) out.push_back(AsTextLeaves(m));
        return out;
    }
    if (v.is_string()) return v;
    if (v.is_null()) return "";
    // Reached by numbers and booleans: 3 becomes "3" and true becomes "true". Null became an empty
    // text above.
    return v.dump();
}

void Quote(std::string& out, const std::string& text) {
    // Invalid UTF-8 is replaced rather than refused: a reply always goes out.
    out += Json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Write(std::string& out, const Json& node, int depth) {
    // Children and the closing bracket share this indent, two spaces at depth 0, so {"a": 1} puts
    // both "a": "1" and the closing brace on lines starting with two spaces.
    std::string indent(static_cast<std::size_t>(2 * (depth + 1)), ' ');
    if (node.is_object() || node.is_array()) {
        bool object = node.is_object();
        out += object ? "{ " : "[ ";
        bool first = true;
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            out += '\n';
            out += indent;
            if (object) {
                Quote(out, it.key());
                out += ": ";
            }
            Write(out, it.value(), depth + 1);
        }
        out += '\n';
        out += indent;
        out += object ? "}" : "]";
        return;
    }
    Quote(out, node.is_string() ? node.get<std::string>() : (node.is_null() ? std::string() : node.dump()));
}

}  // namespace

JobResponse::JobResponse(std::string text) {
    node_ = Json::object();
    node_["status"] = "0";
    node_["value"] = std::move(text);
}

JobResponse JobResponse::FromJson(Json value) {
    JobResponse r;
    r.SetContent(std::move(value));
    return r;
}

JobResponse::EStatus JobResponse::Status() const {
    const std::string& s = node_["status"].get_ref<const std::string&>();
    // from_chars leaves n untouched when the text does not start with a number, so an unreadable
    // status reads as 13.
    int n = 13;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return static_cast<EStatus>(n);
}

void JobResponse::SetStatus(EStatus status) { node_["status"] = std::to_string(static_cast<int>(status)); }
void JobResponse::SetContent(Json value) { node_["value"] = AsTextLeaves(value); }
std::string JobResponse::Text() const { return WriteReplyNode(node_, 0); }

std::string WriteReplyNode(const Json& node, int depth) {
    std::string out;
    Write(out, node, depth);
    return out;
}

JobResponse StringResponse(std::string text) { return JobResponse(std::move(text)); }

JobResponse ErrorResponse() {
    JobResponse r;
    r.SetStatus(JobResponse::EStatus::UnhandledError);
    return r;
}

// ---------------------------------------------------------------- requests

JobRequest::JobRequest(Json data) : data_(std::move(data)) {
    // Only null is refused here. The readers below check for an object themselves and treat other
    // JSON kinds as having no parameters.
    if (data_.is_null()) throw std::invalid_argument("JobRequest cannot assign null data");
}

// A missing key and a null value both give nullopt, while an empty string is returned as a value.
// Numbers, flags and nested data come back as their JSON text.
std::optional<std::string> JobRequest::TextParam(const std::string& key) const {
    if (!data_.is_object()) return std::nullopt;
    auto it = data_.find(key);
    if (it == data_.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

float JobRequest::NumberParam(const std::string& key) const {
    if (!data_.is_object()) return 0;
    auto it = data_.find(key);
    if (it == data_.end()) return 0;
    if (it->is_number()) {
        // Out of the float range is infinite, not undefined.
        double d = it->get<double>();
        if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
        if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(d);
    }
    if (it->is_string()) {
        // Drivers often send numbers as texts.
        const std::string& s = it->get_ref<const std::string&>();
        float v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be a number: "1.5" gives 1.5, but "1.5px" stops early and falls
        // through to 0. A result of 0 therefore does not show whether the parameter was present.
        if (ec == std::errc() && p == s.data() + s.size()) return v;
    }
    return 0;
}

bool JobRequest::FlagParam(const std::string& key) const {
    if (!data_.is_object()) return false;
    auto it = data_.find(key);
    if (it == data_.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_string())
        return it->get_ref<const std::string&>() == "true" || it->get_ref<const std::string&>() == "True";
    return false;
}

// ---------------------------------------------------------------- jobs

Job::EState Job::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool Job::IsComplete() const {
    auto s = State();
    return s == EState::COMPLETE || s == EState::ERROR;
}

// Runs one step of the request. It is meant to be called again while the request returns no reply,
// and calls after a final state do nothing.
void Job::Process() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == EState::COMPLETE || state_ == EState::ERROR) return;
        state_ = EState::RUNNING;
    }
    try {
        // The mutex is not held here, so other threads can read the state, or give up waiting,
        // while the request runs.
        std::optional<JobResponse> reply = request_->Process();
        if (!reply) return;  // needs more frames
        reply->SetStatus(JobResponse::EStatus::Success);
        Finish(EState::COMPLETE, std::move(*reply));
    } catch (const std::exception& e) {
        JobResponse r = StringResponse(e.what());
        r.SetStatus(JobResponse::EStatus::UnhandledError);
        Finish(EState::ERROR, std::move(r));
    } catch (...) {
        JobResponse r = StringResponse("unknown failure");
        r.SetStatus(JobResponse::EStatus::UnhandledError);
        Finish(EState::ERROR, std::move(r));
    }
}

void Job::Abandon(JobResponse response) { Finish(EState::ERROR, std::move(response)); }

void Job::Finish(EState state, JobResponse response) {
    {
        std::lock_guard lock(mutex_);
        // Whoever finishes first decides the reply. If Await has timed out or the job was
        // abandoned, a later result from Process is dropped here.
        if (state_ == EState::COMPLETE || state_ == EState::ERROR) return;
        // State and response change under the same lock, so a waiter that sees a final state also
        // finds the response set.
        state_ = state;
        response_ = std::move(response);
    }
    done_.notify_all();
}

bool Job::Overdue(double now) {
    // The clock starts at the first call, not when the job is created, so time spent queued before
    // that is not counted. If the first call passes 100 and a later one 103, the difference tested
    // is 3; now must use the unit of kLongestRun.
    if (!firstRun_) firstRun_ = now;
    return now - *firstRun_ > static_cast<double>(kLongestRun.count());
}

void Job::Dispose() { Finish(EState::ERROR, ErrorResponse()); }

std::string Job::Await(std::chrono::milliseconds longest) {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex while sleeping and tests the state before and after, so a job
    // that finished earlier returns at once and stray wake-ups are harmless.
    if (!done_.wait_for(lock, longest,
                        [&] { return state_ == EState::COMPLETE || state_ == EState::ERROR; })) {
        // The main thread stands still: the driver gets its answer, the job is dropped when pumped.
        state_ = EState::ERROR;
        response_ = ErrorResponse();
    }
    try {
        return response_->Text();
    } catch (...) {
        // A reply that cannot be written still gives the driver an error answer instead of an
        // exception.
        return ErrorResponse().Text();
    }
}

// ---------------------------------------------------------------- parsing

std::optional<ActionRequest> ParseActionRequest(const std::string& body, std::string* refusal) {
    auto refuse = [&](std::string why) -> std::optional<ActionRequest> {
        if (refusal) *refusal = std::move(why);
        return std::nullopt;
    };
    // Depth and size are bounded before anything is built, so no request can make a copy recurse.
    Json doc;
    std::string why;
    if (!platform::ReadJson(body, doc, why, platform::JsonBounds{kMaxBodyBytes, 64}))
        return refuse("Server: the action body is refused: " + why);
    if (!doc.is_object()) return refuse("Server: the action body is not a JSON object");
    // Missing and null fields read as empty text, so a body without "cmd" is refused by the
    // command check below.
    auto text = [&](const char* key) -> std::string {
        auto it = doc.find(key);
        if (it == doc.end() || it->is_null()) return {};
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    std::string cmd = text("cmd");
    if (cmd != "action") return refuse("Server: Cannot queue an action of unknown command type: " + cmd);
    ActionRequest r;
    r.action = text("action");
    auto params = doc.find("params");
    // The same condition that makes JobRequest's constructor throw is caught here first, so the
    // driver gets a refusal text instead.
    if (params == doc.end() || params->is_null()) return refuse("JobRequest cannot assign null data");
    if (!params->is_object()) return refuse("Server: params is not a JSON object");
    r.params = *params;
    return r;
}

}  // namespace Ovix
