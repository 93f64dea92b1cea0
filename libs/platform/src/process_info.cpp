/*
 * Answers ancestry questions over a map from pid to parent, and keeps an in-memory process table
 * that yields parent maps, identities and audio owners. The table's methods all work under one
 * mutex. Each process has a shared exit flag that the table sets and the handles from
 * open_identity read, so a handle keeps answering after its entry is erased or replaced.
 */
#include "orvane/platform/process_info.hpp"

#include <set>

namespace orvane::platform {

// Walks from child to parent, counting start as its own ancestor. With parents 30 to 20 and 20 to
// 1, start 30 finds 20, while a search for 99 ends with false at the first pid without an entry.
// Pid 0 ends the walk before the comparison, so seeking 0 gives false.
Result<bool, ProcessError> ancestry_contains(const ProcessParentMap& parents, Pid start, Pid sought) {
    std::set<Pid> visited;
    Pid current = start;
    for (;;) {
        if (current == 0) return false;
        if (current == sought) return true;
        // A pid seen twice means the map loops, and without this check the walk would not end.
        if (!visited.insert(current).second) return fail(ProcessError{"cyclic process ancestry"});
        const auto it = parents.find(current);
        if (it == parents.end()) return false;
        current = it->second;
    }
}

// ---- MemoryProcessInfo ----

void MemoryProcessInfo::add(Pid pid, Entry entry) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    // Adding a pid again models its reuse: handles to the old process must report an exit, while
    // the new one starts with its own flag.
    if (it != processes_.end()) it->second.exited->store(true, std::memory_order_release);
    processes_[pid] = Process{std::move(entry), std::make_shared<std::atomic<bool>>(false)};
}

void MemoryProcessInfo::exit(Pid pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it == processes_.end()) return;
    it->second.exited->store(true, std::memory_order_release);
    processes_.erase(it);
}

// Unlike exit(), the entry stays, so open_identity still succeeds but its handle reports an exit
// from the start.
void MemoryProcessInfo::mark_exited(Pid pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it != processes_.end()) it->second.exited->store(true, std::memory_order_release);
}

void MemoryProcessInfo::fail_parent_map(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    parent_map_error_ = std::move(text);
}

void MemoryProcessInfo::fail_audio_owners(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    audio_owner_error_ = std::move(text);
}

void MemoryProcessInfo::set_parent_only(Pid pid, Pid parent) {
    std::lock_guard lock(mutex_);
    parent_only_[pid] = parent;
}

Result<ProcessParentMap, ProcessError> MemoryProcessInfo::parent_map() const {
    std::lock_guard lock(mutex_);
    if (parent_map_error_) return fail(ProcessError{*parent_map_error_});
    ProcessParentMap parents(parent_only_.begin(), parent_only_.end());
    // Full entries are written last and override a parent-only one for the same pid.
    for (const auto& [pid, process] : processes_) parents[pid] = process.entry.parent;
    return parents;
}

namespace {

class FlagHandle final : public ProcessHandle {
public:
    explicit FlagHandle(std::shared_ptr<std::atomic<bool>> exited) : exited_(std::move(exited)) {}
    bool has_exited() const noexcept override { return exited_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> exited_;
};

}  // namespace

Result<ProcessIdentity, ProcessError> MemoryProcessInfo::open_identity(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto it = processes_.find(pid);
    if (it == processes_.end()) return fail(ProcessError{"open process: No such process (ESRCH)"});
    const Process& process = it->second;
    if (process.entry.open_error) return fail(ProcessError{*process.entry.open_error});
    return ProcessIdentity{process.entry.exe, process.entry.start_time, std::make_unique<FlagHandle>(process.exited)};
}

Result<std::set<Pid>, ProcessError> MemoryProcessInfo::audio_owner_pids() const {
    std::lock_guard lock(mutex_);
    if (audio_owner_error_) return fail(ProcessError{*audio_owner_error_});
    std::set<Pid> owners;
    for (const auto& [pid, process] : processes_) {
        if (process.entry.audio_owner) owners.insert(pid);
    }
    return owners;
}

}  // namespace orvane::platform
