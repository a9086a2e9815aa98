/*
 * Keeps crash entries, passes push tokens and messages on to listeners, and answers the dependency
 * check, all inside the process. Crash calls end in CrashReporter::Write, which drops entries
 * while reporting is disabled, keeps the others in memory and appends them to a file when a path
 * is set. DesktopFirebase takes its options from Settings and answers a check on a separate
 * thread, while FakeFirebase holds the callback until CompleteCheck. Firebase::Current gives the
 * instance from SetCurrent, or else a DesktopFirebase built on first use.
 */
#include "platform/Firebase.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/DateStamp.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/WallClock.h"
#include "platform/Settings.h"

namespace platform {
namespace {

std::string Stamp() {
    return engine::FormatStamp(engine::WallClock::Current().UtcNow().dateTime,
                               engine::StampForm::IsoUtcMillis);
}

// One entry per line: line breaks inside a value would split it.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

// ---------------------------------------------------------------- crash reporting

CrashReporter::CrashReporter(std::string path) : path_(std::move(path)) {}

void CrashReporter::SetEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}
bool CrashReporter::Enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void CrashReporter::SetUserId(const std::string& id) { Write("user_id " + OneLine(id)); }
void CrashReporter::SetCustomKey(const std::string& key, const std::string& value) {
    Write("key " + OneLine(key) + "=" + OneLine(value));
}
void CrashReporter::Log(const std::string& breadcrumb) { Write("log " + OneLine(breadcrumb)); }
void CrashReporter::RecordException(const std::string& type, const std::string& message) {
    Write("non_fatal " + OneLine(type) + ": " + OneLine(message));
}

std::vector<std::string> CrashReporter::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

// Entries made while disabled are lost, not queued. The lock is held through the file write, so
// lines reach the file in the order of entries_.
void CrashReporter::Write(std::string entry) {
    std::lock_guard lock(mutex_);
    if (!enabled_) return;
    entries_.push_back(entry);
    if (path_.empty()) return;
    // Append mode keeps the lines of earlier runs. The time stamp goes only to the file; entries_
    // holds the bare text.
    std::ofstream out(path_, std::ios::app);
    out << Stamp() << ' ' << entry << '\n';
    if (out) {
        // Success re-arms the warning: a file that fails, recovers and fails again is reported
        // twice.
        writeFailed_ = false;
    } else if (!writeFailed_) {
        // One line for a file that cannot be written (a folder of that name, a full disk), not one
        // per entry; the entries stay in memory.
        writeFailed_ = true;
        engine::Log::Warning("CrashReporter: cannot write " + path_ + "; entries are kept in memory only");
    }
}

// ---------------------------------------------------------------- messaging

int Messaging::AddTokenListener(TokenListener listener) {
    std::lock_guard lock(mutex_);
    // Both kinds of listener draw ids from this one counter, so RemoveListener can search both
    // lists without being told the kind.
    tokenListeners_.emplace_back(++lastId_, std::move(listener));
    return lastId_;
}

int Messaging::AddMessageListener(MessageListener listener) {
    std::lock_guard lock(mutex_);
    messageListeners_.emplace_back(++lastId_, std::move(listener));
    return lastId_;
}

void Messaging::RemoveListener(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(tokenListeners_, [id](auto& p) { return p.first == id; });
    std::erase_if(messageListeners_, [id](auto& p) { return p.first == id; });
}

// Listeners are copied under the lock and called after it is released, so one may add or remove
// listeners from inside its call. A listener removed during a delivery can still get that delivery
// from the copy.
void Messaging::DeliverToken(const std::string& token) {
    std::vector<TokenListener> listeners;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, l] : tokenListeners_) listeners.push_back(l);
    }
    for (auto& l : listeners)
        if (l) l(token);
}

void Messaging::DeliverMessage(const PushMessage& message) {
    std::vector<MessageListener> listeners;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, l] : messageListeners_) listeners.push_back(l);
    }
    for (auto& l : listeners)
        if (l) l(message);
}

// ---------------------------------------------------------------- desktop Firebase

namespace {
DesktopFirebase::Options OptionsFromSettings() {
    DesktopFirebase::Options o;
    // Counts as available when the setting is absent or is not a recognised yes or no.
    o.available = Settings::GetBool("firebase.enabled", true);
    o.crashFile = (std::filesystem::path(engine::Paths::DataDir()) / "crash_report.txt").string();
    return o;
}
}  // namespace

DesktopFirebase::DesktopFirebase() : DesktopFirebase(OptionsFromSettings()) {}

// crash_ is built from options_, not from the parameter that was just moved from, so options_ must
// be declared before crash_ in the class.
DesktopFirebase::DesktopFirebase(Options options) : options_(std::move(options)), crash_(options_.crashFile) {
    crash_.SetEnabled(options_.available);
}

DesktopFirebase::~DesktopFirebase() {
    std::lock_guard lock(mutex_);
    // Destruction waits here until the callbacks of started checks have returned.
    for (auto& t : checks_)
        if (t.joinable()) t.join();
}

void DesktopFirebase::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    DependencyStatus status =
        options_.available ? DependencyStatus::Available : DependencyStatus::Unavailable;
    std::lock_guard lock(mutex_);
    // The status is captured by value, so the thread reads nothing from this object. The callback
    // runs on that thread, not on the caller's.
    checks_.emplace_back([done = std::move(done), status] {
        if (done) done(status);
    });
}

// ---------------------------------------------------------------- fake

void FakeFirebase::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    std::lock_guard lock(mutex_);
    // A second check before CompleteCheck replaces the first callback, which is then not called.
    pending_ = std::move(done);
}

bool FakeFirebase::CompleteCheck(DependencyStatus status) {
    std::function<void(DependencyStatus)> done;
    {
        std::lock_guard lock(mutex_);
        // Taking the callback out makes it one-shot: a second CompleteCheck finds nothing and
        // returns false. It is called after the lock is released, so it may start a new check.
        done = std::exchange(pending_, nullptr);
    }
    if (!done) return false;
    // Set before the callback runs, so entries the callback records already follow the new status.
    crash_.SetEnabled(status == DependencyStatus::Available);
    done(status);
    return true;
}

bool FakeFirebase::CheckPending() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(pending_);
}

// ---------------------------------------------------------------- the process-wide Firebase

namespace {
std::mutex currentMutex;
Firebase* currentFirebase = nullptr;
std::unique_ptr<DesktopFirebase> builtIn;
}  // namespace

Firebase& Firebase::Current() {
    std::lock_guard lock(currentMutex);
    if (currentFirebase) return *currentFirebase;
    if (!builtIn) builtIn = std::make_unique<DesktopFirebase>();
    return *builtIn;
}

// The pointer is not owned, so the object must outlive its time as current. Null brings back the
// built-in one.
void Firebase::SetCurrent(Firebase* firebase) {
    std::lock_guard lock(currentMutex);
    currentFirebase = firebase;
}

}  // namespace platform
