// SPDX-License-Identifier: Apache-2.0
#include "storage/high_scores.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "common/atomic_file.h"
#include "engine/log.h"
#include "storage/checked_file.h"

namespace pellumo {
namespace {

// Turns the score list into checked bytes and back, and keeps the list in memory in step with the
// file. Save() runs Load() first, so a new record joins what the file holds at that moment, and
// the whole list is then written anew. Records whose write failed wait in unwritten_, and
// AddUnwritten() folds them into the list until a write succeeds. Load() sets untouchable_ and
// Save() obeys it, so a file that could be neither read nor moved aside is not overwritten.
constexpr FileMagic kMagic = {'P', 'H', 'S', '1'};
constexpr std::uint32_t kVersion = 1;
// Smallest encoding of one record: two empty texts, their lengths and the score.
constexpr std::size_t kMinRecordBytes = 12;

double SystemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void AppendText(std::string& out, std::string_view text) {
    AppendU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

bool ReadText(std::string_view bytes, std::size_t* offset, std::string* text) {
    std::optional<std::uint32_t> length = ReadU32(bytes, offset);
    // The length is compared with what remains instead of being added to the offset, so a huge
    // length cannot wrap round and pass. With 10 bytes and the offset at 4 after the length, 6
    // bytes may be taken and 7 are refused.
    if (!length || *length > bytes.size() - *offset) return false;
    text->assign(bytes.substr(*offset, *length));
    *offset += *length;
    return true;
}

std::optional<std::vector<HighScoreRecord>> Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return std::nullopt;
}

}  // namespace

std::string FormatRecordDate(double secondsSince1970) {
    // Anything a time_t and a four-digit year can hold; other values show as the epoch.
    constexpr double kLimit = 253402300799.0;  // 9999-12-31 23:59:59 UTC
    // Rounding down keeps moments before 1970 in their own second: -0.5 becomes -1, where a bare
    // cast would give 0.
    double whole = std::floor(secondsSince1970);
    // NaN passes both comparisons unnoticed, so it needs the isfinite test. Converting it, or a
    // value time_t cannot hold, to an integer would be undefined.
    if (!std::isfinite(whole) || whole < -kLimit || whole > kLimit) whole = 0.0;
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "1970/01/01 00:00:00";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

HighScoreRecord::HighScoreRecord(std::string name_, std::int32_t score, std::string date)
    : name(std::move(name_)), totalScore(score), dateRecorded(std::move(date)) {}

std::string EncodeHighScoreFile(const std::vector<HighScoreRecord>& records) {
    std::string payload;
    AppendU32(payload, static_cast<std::uint32_t>(records.size()));
    for (const HighScoreRecord& record : records) {
        AppendText(payload, record.name);
        // The score's bits travel as unsigned, so -1 is stored as 4294967295 and the cast in
        // DecodeHighScoreFile() brings -1 back.
        AppendU32(payload, static_cast<std::uint32_t>(record.totalScore));
        AppendText(payload, record.dateRecorded);
    }
    return WrapPayload(kMagic, kVersion, payload);
}

std::optional<std::vector<HighScoreRecord>> DecodeHighScoreFile(std::string_view bytes,
                                                                std::string* why) {
    std::optional<std::string_view> payload = UnwrapPayload(bytes, kMagic, kVersion, why);
    if (!payload) return std::nullopt;
    std::size_t offset = 0;
    std::optional<std::uint32_t> count = ReadU32(*payload, &offset);
    if (!count) return Refuse(why, "no record count");
    // Checked before reserving, so a forged count cannot ask for gigabytes.
    if (*count > (payload->size() - offset) / kMinRecordBytes)
        return Refuse(why, "record count " + std::to_string(*count) + " does not fit the file");
    std::vector<HighScoreRecord> records;
    // A 40-byte payload leaves 36 bytes after the count, room for at most 3 records of 12 bytes,
    // so a count of 4 does not get this far.
    records.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        HighScoreRecord record;
        if (!ReadText(*payload, &offset, &record.name))
            return Refuse(why, "record " + std::to_string(i) + ": name cut short");
        std::optional<std::uint32_t> score = ReadU32(*payload, &offset);
        if (!score) return Refuse(why, "record " + std::to_string(i) + ": score cut short");
        record.totalScore = static_cast<std::int32_t>(*score);
        if (!ReadText(*payload, &offset, &record.dateRecorded))
            return Refuse(why, "record " + std::to_string(i) + ": date cut short");
        records.push_back(std::move(record));
    }
    // Count and bytes must agree exactly; otherwise a count of 2 in front of three records would
    // drop the third without a word.
    if (offset != payload->size())
        return Refuse(why,
                      std::to_string(payload->size() - offset) + " stray bytes after the records");
    return records;
}

// The logger is kept as a pointer, so it must outlive this object. An empty clock is replaced
// here, which lets RecordOf() call clock_ without testing it.
HighScores::HighScores(std::filesystem::path folder, std::function<double()> clock,
                       const engine::Logger& log)
    : folder_(std::move(folder)),
      clock_(clock ? std::move(clock) : std::function<double()>(SystemNow)),
      log_(&log) {}

HighScoreRecord HighScores::RecordOf(std::int32_t score) const {
    return HighScoreRecord("User name", score, FormatRecordDate(clock_()));
}

std::filesystem::path HighScores::FileName() const {
    return folder_ / kHighScoreFileName;
}

void HighScores::Sort(std::vector<HighScoreRecord>& records) {
    // Stability matters for ties: Save() appends the new record before sorting, so it lands behind
    // older ones with the same score.
    std::stable_sort(records.begin(), records.end(),
                     [](const HighScoreRecord& a, const HighScoreRecord& b) {
                         return a.totalScore < b.totalScore;
                     });
}

// Whole records are compared, name, score and date, so one that is already in the list is not
// added again. That happens when the file is missing: Load() then keeps the list in memory, which
// may still hold the unwritten records.
void HighScores::AddUnwritten() {
    for (const HighScoreRecord& record : unwritten_)
        if (std::find(savedGames.begin(), savedGames.end(), record) == savedGames.end())
            savedGames.push_back(record);
    Sort(savedGames);
    // The list must be sorted by now, because resize cuts from the end, where the slowest times
    // are.
    if (savedGames.size() > static_cast<std::size_t>(iTotalCount))
        savedGames.resize(static_cast<std::size_t>(iTotalCount));
}

void HighScores::Load() {
    // Judged afresh on each load, so a file that becomes readable later can be written again.
    untouchable_ = false;
    if (folder_.empty()) {
        log_->Info("high scores: no data folder set");
        return;
    }
    std::string why;
    common::ReadFailure failure = common::ReadFailure::None;
    std::optional<std::string> bytes = common::ReadWholeFile(FileName(), &why, &failure);
    if (!bytes && failure == common::ReadFailure::Missing) {
        AddUnwritten();
        return;
    }
    savedGames.clear();
    if (!bytes && failure == common::ReadFailure::Unreadable) {
        untouchable_ = true;
        log_->Warning("high scores: " + why + "; the file is left as it is");
        AddUnwritten();
        return;
    }
    std::optional<std::vector<HighScoreRecord>> records;
    if (bytes) records = DecodeHighScoreFile(*bytes, &why);
    // Nothing was decoded, either because the bytes did not fit the format or because the read
    // failed in some way other than missing or unreadable. In the first case the decoder supplies
    // why, in the second the read does.
    if (!records) {
        std::string error;
        // The damaged file has to leave its name before Save() writes there. If it cannot be
        // moved, untouchable_ blocks that write and the file survives.
        std::optional<std::filesystem::path> aside = common::MoveAside(FileName(), &error);
        if (!aside) {
            untouchable_ = true;
            log_->Warning("high scores: " + FileName().string() + " is damaged (" + why + ") and " +
                          error + "; the file is left as it is");
        } else {
            keptAside_ = aside;
            log_->Warning("high scores: " + FileName().string() + " is damaged (" + why +
                          "); kept as " + aside->filename().string() + ", starting an empty list");
        }
        AddUnwritten();
        return;
    }
    savedGames = std::move(*records);
    log_->Info("count scores = " + std::to_string(savedGames.size()));
    AddUnwritten();
}

std::optional<std::filesystem::path> HighScores::TakeKeptAside() {
    // Moving the optional out would leave it engaged; the exchange empties it, so a second call
    // returns nothing.
    return std::exchange(keptAside_, std::nullopt);
}

bool HighScores::Save() {
    Load();
    // Cleared ahead of the early returns below, so a Save() that never tries to write reports 0
    // and not an older error.
    lastWriteError_ = 0;
    if (savedGames.size() >= static_cast<std::size_t>(iTotalCount)) {
        Sort(savedGames);
        // Keeps the list at most 100 long even if a file ever held more.
        savedGames.resize(static_cast<std::size_t>(iTotalCount) - 1);
    }
    savedGames.push_back(current);
    Sort(savedGames);
    if (folder_.empty()) {
        // The record waits here even without a folder, so a Save() after SetDataFolder() can still
        // carry it into the file.
        unwritten_.push_back(current);
        return false;
    }
    if (untouchable_) {
        log_->Warning("high scores: the new record is not written over a file that was not read");
        unwritten_.push_back(current);
        return false;
    }
    common::RemoveStaleTemporaries(FileName());
    std::string error;
    if (!common::WriteFileAtomic(FileName(), EncodeHighScoreFile(savedGames), &error,
                                 common::FileAccess::Shared, &lastWriteError_)) {
        log_->Warning("high scores: " + error);
        unwritten_.push_back(current);
        return false;
    }
    // Emptied only after the write succeeded: Load() had merged these records into the list that
    // is now on disk.
    unwritten_.clear();
    return true;
}

}  // namespace pellumo
