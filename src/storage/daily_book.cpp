// SPDX-License-Identifier: Apache-2.0
#include "storage/daily_book.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "common/atomic_file.h"
#include "storage/checked_file.h"

namespace pellumo {
namespace {

// Keeps the runs in memory and stores them as lines of text in one enveloped file. `Load` replaces
// the list from disk; `Add` and `Update` change it and have `Save` write the whole book again, and
// `BeginRun` goes through `Add`. `untouchable_` ties loading to saving: once a load could neither
// read the file nor move it aside, saves are refused until a later load clears the flag.
constexpr FileMagic kMagic{'P', 'D', 'L', '1'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kFields = 12;

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
    // The whole text must be the number: "12x" fails at the end check, and a value too large for
    // the type fails through `ec`.
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Tokens, names and records never hold a TAB or a line break; a name that
// did would split its line, so such bytes are left out when written.
std::string Clean(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// Gives one piece more than there are separators, empty ones included, so an empty token or record
// still holds its place among the fields.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string_view::npos ? s.npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

}  // namespace

std::string EncodeDailyBook(const std::vector<DailyRun>& runs) {
    std::string payload;
    for (const DailyRun& r : runs) {
        // `DecodeDailyBook` reads these fields by position, so their order and `kFields` must
        // change together with it.
        payload += std::to_string(r.deal) + '\t' + std::to_string(r.ms) + '\t' +
                   std::to_string(r.hints) + '\t' + std::to_string(static_cast<int>(r.state)) +
                   '\t' + Clean(r.player) + '\t' + Clean(r.token) + '\t' + Clean(r.record) + '\t' +
                   std::to_string(r.rank) + '\t' + std::to_string(r.total) + '\t' +
                   std::to_string(r.fasterThan) + '\t' + std::to_string(r.streak) + '\t' +
                   std::to_string(r.played) + '\n';
    }
    return WrapPayload(kMagic, kVersion, payload);
}

std::optional<std::vector<DailyRun>> DecodeDailyBook(std::string_view bytes, std::string* why) {
    const auto payload = UnwrapPayload(bytes, kMagic, kVersion, why);
    if (!payload) return std::nullopt;
    std::vector<DailyRun> runs;
    std::size_t lineNo = 0;
    for (std::string_view line : Split(*payload, '\n')) {
        ++lineNo;
        // The newline after the last run leaves an empty last piece; an empty payload is likewise
        // a book without runs.
        if (line.empty()) continue;
        const auto f = Split(line, '\t');
        DailyRun r;
        int state = -1;
        // The field count is tested first, since the later tests index `f`. A time of 0 passes
        // with state 5 but not with state 1.
        const bool good = f.size() == kFields && ParseNumber(f[0], &r.deal) && r.deal >= 1 &&
                          ParseNumber(f[1], &r.ms) && r.ms >= 0 && ParseNumber(f[2], &r.hints) &&
                          r.hints >= 0 && ParseNumber(f[3], &state) && state >= 0 && state <= 5 &&
                          ParseNumber(f[7], &r.rank) && ParseNumber(f[8], &r.total) &&
                          ParseNumber(f[9], &r.fasterThan) && ParseNumber(f[10], &r.streak) &&
                          ParseNumber(f[11], &r.played) &&
                          // Only a run still in play has no time yet.
                          (r.ms > 0 || state == static_cast<int>(DailyRunState::Playing));
        // One bad line rejects the whole book, so the caller never gets part of a list.
        if (!good) {
            if (why) *why = "line " + std::to_string(lineNo) + " is not a daily run";
            return std::nullopt;
        }
        r.state = static_cast<DailyRunState>(state);
        r.player = std::string(f[4]);
        r.token = std::string(f[5]);
        r.record = std::string(f[6]);
        runs.push_back(std::move(r));
    }
    return runs;
}

DailyBook::DailyBook(std::filesystem::path folder, const engine::Logger& log)
    : folder_(std::move(folder)), log_(&log) {}

void DailyBook::Load() {
    untouchable_ = false;
    if (folder_.empty()) return;
    std::string why;
    common::ReadFailure failure = common::ReadFailure::None;
    const std::optional<std::string> bytes = common::ReadWholeFile(FileName(), &why, &failure);
    // No file yet is an ordinary empty book, without a warning, and later saves may create it.
    if (!bytes && failure == common::ReadFailure::Missing) {
        runs_.clear();
        return;
    }
    if (!bytes && failure == common::ReadFailure::Unreadable) {
        // What is in memory stays; nothing is written over a file not read.
        untouchable_ = true;
        log_->Warning("daily runs: " + why + "; the file is left as it is");
        return;
    }
    std::optional<std::vector<DailyRun>> runs;
    if (bytes) runs = DecodeDailyBook(*bytes, &why);
    if (!runs) {
        std::string error;
        // The file is moved before the list is emptied; otherwise the next save would write over
        // the damaged one. If the move fails, the runs in memory stay as they were.
        const auto aside = common::MoveAside(FileName(), &error);
        if (!aside) {
            untouchable_ = true;
            log_->Warning("daily runs: " + FileName().string() + " is damaged (" + why + ") and " +
                          error + "; the file is left as it is");
            return;
        }
        keptAside_ = aside;
        log_->Warning("daily runs: " + FileName().string() + " is damaged (" + why + "); kept as " +
                      aside->filename().string() + ", starting an empty book");
        runs_.clear();
        return;
    }
    runs_ = std::move(*runs);
}

bool DailyBook::Add(DailyRun run) {
    runs_.push_back(std::move(run));
    // Over the bound, the oldest settled run makes room; waiting ones stay.
    while (runs_.size() > kMostRuns) {
        // Runs are appended, so the first match from the front is the oldest.
        const auto settled = std::find_if(runs_.begin(), runs_.end(), [](const DailyRun& r) {
            return r.state != DailyRunState::Waiting;
        });
        // With only waiting runs left, the book stays over its bound: 1001 waiting runs all
        // remain.
        if (settled == runs_.end()) break;
        runs_.erase(settled);
    }
    return Save();
}

// An index holds only until the next `Add`, `BeginRun` or `Load`, which can remove runs and shift
// the rest. False means either a bad index, with nothing changed, or a failed write, with the run
// already replaced in memory.
bool DailyBook::Update(std::size_t index, DailyRun run) {
    if (index >= runs_.size()) return false;
    runs_[index] = std::move(run);
    return Save();
}

bool DailyBook::BeginRun(DailyRun run) {
    // Removed before the new run is added, so the single write in `Add` stores both changes.
    std::erase_if(runs_, [](const DailyRun& r) { return r.state == DailyRunState::Playing; });
    run.state = DailyRunState::Playing;
    return Add(std::move(run));
}

// First means first in the list, which is the order of adding. The pointer leads into `runs_`, so
// do not keep it across a call that changes the book.
const DailyRun* DailyBook::FirstCounted(std::int64_t deal) const {
    for (const DailyRun& r : runs_)
        if (r.deal == deal &&
            (r.state == DailyRunState::Ranked || r.state == DailyRunState::Waiting))
            return &r;
    return nullptr;
}

// Hands the path over and clears it, so a second call gives nothing until another load moves a
// file aside.
std::optional<std::filesystem::path> DailyBook::TakeKeptAside() {
    return std::exchange(keptAside_, std::nullopt);
}

bool DailyBook::Save() {
    // A book kept in memory only reports false here, so `Add` returns false although the run was
    // kept.
    if (folder_.empty()) return false;
    if (untouchable_) {
        log_->Warning("daily runs: not written over a file that was not read");
        return false;
    }
    common::RemoveStaleTemporaries(FileName());
    std::string error;
    if (!common::WriteFileAtomic(FileName(), EncodeDailyBook(runs_), &error)) {
        log_->Warning("daily runs: " + error);
        return false;
    }
    return true;
}

}  // namespace pellumo
