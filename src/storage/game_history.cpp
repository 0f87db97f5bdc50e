// SPDX-License-Identifier: Apache-2.0
#include "storage/game_history.h"

#include <algorithm>
#include <random>
#include <unordered_set>
#include <utility>

#include "common/atomic_file.h"
#include "common/history_lines.h"
#include "storage/checked_file.h"

namespace pellumo {
namespace {

// Keeps the list of finished games in memory and in one binary file. Add, Merge and MarkUploaded
// load the file first, change the list and then write all of it back, so what the file gained
// since the last load is not lost. The decoder holds each entry to the rule Add uses, and one bad
// entry refuses the whole file. Load and Write share untouchable_: it bars writing after a load
// that could neither read the file nor move it aside, until a later Load clears it.
constexpr FileMagic kMagic = {'P', 'G', 'H', '1'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxIdBytes = 64;
// Smallest and largest encoding of one entry.
constexpr std::size_t kMinEntryBytes = 1 + 1 + 4 * 6 + 3;
// A length byte, the id, six 32-bit words and three single bytes: 29 bytes with an id of one
// character, 92 with one of 64.
constexpr std::size_t kMaxEntryBytes = 1 + kMaxIdBytes + 4 * 6 + 3;
constexpr std::size_t kMaxFileBytes =
    kEnvelopeOverhead + 4 + GameHistory::kMaxEntries * kMaxEntryBytes;
constexpr std::uint8_t kWonFlag = 1, kUploadedFlag = 2;

std::optional<std::vector<GameHistoryEntry>> Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return std::nullopt;
}

// Leaves the offset alone at the end of the bytes, so once one read fails, the single-byte reads
// after it fail too. The decoder relies on this.
std::optional<std::uint8_t> ReadU8(std::string_view bytes, std::size_t* offset) {
    if (*offset >= bytes.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes[(*offset)++]);
}

}  // namespace

bool IsValidGameId(std::string_view id) {
    return common::IsValidHistoryId(id);
}

std::string NewGameId() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int j = 0; j < 8; ++j, word >>= 4) id.push_back(kHex[word & 15]);
    }
    return id;
}

common::HistoryLine ToHistoryLine(const GameHistoryEntry& e) {
    return {e.id,
            e.finishedAt,
            e.timeMs,
            e.completion,
            e.won,
            e.hints,
            e.undos,
            static_cast<int>(e.kind),
            static_cast<int>(e.verified)};
}

// Kind and verified are cast without a check, so the result needs IsValidHistoryEntry before its
// enums can be relied on.
GameHistoryEntry FromHistoryLine(const common::HistoryLine& l) {
    GameHistoryEntry e;
    e.id = l.id;
    e.finishedAt = l.finishedAt;
    e.timeMs = l.timeMs;
    e.completion = l.completion;
    e.won = l.won;
    e.hints = l.hints;
    e.undos = l.undos;
    e.kind = static_cast<GameKind>(l.kind);
    e.verified = static_cast<Verified>(l.verified);
    return e;
}

// Judges the line form, so entries from the file and from callers meet one rule, and a raw byte
// cast to an enum is checked as a plain number.
bool IsValidHistoryEntry(const GameHistoryEntry& e, std::string* why) {
    return common::IsValidHistoryLine(ToHistoryLine(e), why);
}

std::string EncodeGameHistoryFile(const std::vector<GameHistoryEntry>& entries) {
    std::string payload;
    payload.reserve(4 + entries.size() * (kMinEntryBytes + 32));
    AppendU32(payload, static_cast<std::uint32_t>(entries.size()));
    for (const GameHistoryEntry& e : entries) {
        // One byte holds the length, so the id must have passed IsValidHistoryEntry before: a
        // length of 256 would be stored as 0.
        payload.push_back(static_cast<char>(e.id.size()));
        payload.append(e.id);
        // Unsigned, so the halves split by plain bits even for a time before 1970: -1 becomes two
        // words of 0xFFFFFFFF.
        const auto at = static_cast<std::uint64_t>(e.finishedAt);
        AppendU32(payload, static_cast<std::uint32_t>(at));
        AppendU32(payload, static_cast<std::uint32_t>(at >> 32));
        AppendU32(payload, static_cast<std::uint32_t>(e.timeMs));
        AppendU32(payload, static_cast<std::uint32_t>(e.completion));
        AppendU32(payload, static_cast<std::uint32_t>(e.hints));
        AppendU32(payload, static_cast<std::uint32_t>(e.undos));
        payload.push_back(
            static_cast<char>((e.won ? kWonFlag : 0) | (e.uploaded ? kUploadedFlag : 0)));
        payload.push_back(static_cast<char>(e.kind));
        payload.push_back(static_cast<char>(e.verified));
    }
    return WrapPayload(kMagic, kVersion, payload);
}

std::optional<std::vector<GameHistoryEntry>> DecodeGameHistoryFile(std::string_view bytes,
                                                                   std::string* why) {
    std::optional<std::string_view> payload = UnwrapPayload(bytes, kMagic, kVersion, why);
    if (!payload) return std::nullopt;
    std::size_t offset = 0;
    std::optional<std::uint32_t> count = ReadU32(*payload, &offset);
    if (!count) return Refuse(why, "no entry count");
    if (*count > GameHistory::kMaxEntries)
        return Refuse(why, "entry count " + std::to_string(*count) + " is over the limit of " +
                               std::to_string(GameHistory::kMaxEntries));
    // Bounds the count by the bytes at hand before anything is reserved: 58 bytes after the count
    // hold at most 58 / 29 = 2 entries, so a count of 3 is refused here.
    if (*count > (payload->size() - offset) / kMinEntryBytes)
        return Refuse(why, "entry count " + std::to_string(*count) + " does not fit the file");
    std::vector<GameHistoryEntry> entries;
    entries.reserve(*count);
    std::unordered_set<std::string_view> seen;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::string where = "entry " + std::to_string(i) + ": ";
        std::optional<std::uint8_t> idLength = ReadU8(*payload, &offset);
        // The offset never passes the size, so the subtraction cannot wrap. Whether the length
        // itself is allowed is left to IsValidHistoryEntry.
        if (!idLength || *idLength > payload->size() - offset)
            return Refuse(why, where + "id cut short");
        GameHistoryEntry e;
        e.id.assign(payload->substr(offset, *idLength));
        offset += *idLength;
        std::uint32_t v[6];
        for (std::uint32_t& word : v) {
            std::optional<std::uint32_t> read = ReadU32(*payload, &offset);
            if (!read) return Refuse(why, where + "cut short");
            word = *read;
        }
        e.finishedAt = static_cast<std::int64_t>(static_cast<std::uint64_t>(v[0]) |
                                                 (static_cast<std::uint64_t>(v[1]) << 32));
        e.timeMs = static_cast<std::int32_t>(v[2]);
        e.completion = static_cast<std::int32_t>(v[3]);
        e.hints = static_cast<std::int32_t>(v[4]);
        e.undos = static_cast<std::int32_t>(v[5]);
        std::optional<std::uint8_t> flags = ReadU8(*payload, &offset);
        std::optional<std::uint8_t> kind = ReadU8(*payload, &offset);
        std::optional<std::uint8_t> verified = ReadU8(*payload, &offset);
        // Testing the last byte is enough: if flags or kind was missing, the offset did not move
        // and verified is missing as well.
        if (!verified) return Refuse(why, where + "cut short");
        // A bit not known here would be lost at the next rewrite, so the file is refused instead.
        if (*flags & ~(kWonFlag | kUploadedFlag)) return Refuse(why, where + "unknown flags");
        e.won = (*flags & kWonFlag) != 0;
        e.uploaded = (*flags & kUploadedFlag) != 0;
        e.kind = static_cast<GameKind>(*kind);
        e.verified = static_cast<Verified>(*verified);
        std::string fault;
        if (!IsValidHistoryEntry(e, &fault)) return Refuse(why, where + fault);
        entries.push_back(std::move(e));
    }
    if (offset != payload->size())
        return Refuse(why,
                      std::to_string(payload->size() - offset) + " stray bytes after the entries");
    // The set holds views into the ids, so it is filled only now that no entry moves any more; a
    // short id may lie inside its string object and would move with it.
    for (const GameHistoryEntry& e : entries)
        if (!seen.insert(e.id).second) return Refuse(why, "the id " + e.id + " is there twice");
    return entries;
}

GameHistory::GameHistory(std::filesystem::path folder, const engine::Logger& log)
    : folder_(std::move(folder)), log_(&log) {}

std::filesystem::path GameHistory::FileName() const {
    return folder_ / kGameHistoryFileName;
}

void GameHistory::Load() {
    untouchable_ = false;
    // With no folder, or no file yet, the list in memory stays, so a game added earlier is not
    // dropped and a later Write() can still store it.
    if (folder_.empty()) return;
    std::string why;
    common::ReadFailure failure = common::ReadFailure::None;
    std::optional<std::string> bytes =
        common::ReadWholeFile(FileName(), &why, &failure, kMaxFileBytes);
    if (!bytes && failure == common::ReadFailure::Missing) return;
    if (!bytes && failure == common::ReadFailure::Unreadable) {
        // The file may still hold a good history. Writing a list that starts empty would replace
        // it, so writing is barred as well.
        entries_.clear();
        untouchable_ = true;
        log_->Warning("game history: " + why + "; the file is left as it is");
        return;
    }
    std::optional<std::vector<GameHistoryEntry>> entries;
    // No bytes here means a read failure other than the two above; it takes the same path as a
    // file that does not decode, with the reason already in why.
    if (bytes) entries = DecodeGameHistoryFile(*bytes, &why);
    if (!entries) {
        entries_.clear();
        std::string error;
        std::optional<std::filesystem::path> aside = common::MoveAside(FileName(), &error);
        // If the damaged file cannot be moved, the next write would destroy the only copy, hence
        // the bar. Once it is moved, its name is free and writing may go on.
        if (!aside) {
            untouchable_ = true;
            log_->Warning("game history: " + FileName().string() + " is damaged (" + why +
                          ") and " + error + "; the file is left as it is");
            return;
        }
        keptAside_ = aside;
        log_->Warning("game history: " + FileName().string() + " is damaged (" + why +
                      "); kept as " + aside->filename().string() + ", starting an empty history");
        return;
    }
    entries_ = std::move(*entries);
}

void GameHistory::SortAndCap() {
    // Stable, so games that finished in the same second keep the order in which they joined.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const GameHistoryEntry& a, const GameHistoryEntry& b) {
                         return a.finishedAt < b.finishedAt;
                     });
    if (entries_.size() > kMaxEntries)
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(
                                                                entries_.size() - kMaxEntries));
}

bool GameHistory::Write() {
    if (folder_.empty()) return false;
    if (untouchable_) {
        log_->Warning("game history: not written over a file that was not read");
        return false;
    }
    common::RemoveStaleTemporaries(FileName());
    std::string error;
    if (!common::WriteFileAtomic(FileName(), EncodeGameHistoryFile(entries_), &error)) {
        log_->Warning("game history: " + error);
        return false;
    }
    return true;
}

bool GameHistory::Add(GameHistoryEntry entry) {
    std::string why;
    // Checked before Load(), so a bad entry neither reads nor moves any file.
    if (!IsValidHistoryEntry(entry, &why)) {
        log_->Warning("game history: " + why);
        return false;
    }
    Load();
    // The game is already in the history, so this counts as success and needs no write. Adding the
    // same game again after a resumed run does no harm.
    for (const GameHistoryEntry& e : entries_)
        if (e.id == entry.id) return true;
    entries_.push_back(std::move(entry));
    SortAndCap();
    return Write();
}

std::optional<std::size_t> GameHistory::Merge(const std::vector<GameHistoryEntry>& incoming) {
    Load();
    std::unordered_set<std::string> known;
    known.reserve(entries_.size() + incoming.size());
    for (const GameHistoryEntry& e : entries_) known.insert(e.id);
    std::unordered_set<std::string> theirs;
    for (const GameHistoryEntry& e : incoming) theirs.insert(e.id);
    bool changed = false;
    for (GameHistoryEntry& e : entries_)
        if (!e.uploaded && theirs.count(e.id)) e.uploaded = changed = true;
    std::size_t joined = 0;
    for (GameHistoryEntry e : incoming) {
        // Validity comes first, so a bad entry does not claim its id and block a good one later in
        // the list. The insert also catches repeats within incoming: with A here already, A, B, B
        // adds one game. Skipped entries are not logged.
        if (!IsValidHistoryEntry(e, nullptr) || !known.insert(e.id).second) continue;
        e.uploaded = true;
        entries_.push_back(std::move(e));
        ++joined;
    }
    if (!changed && joined == 0) return 0;
    SortAndCap();
    // After a failed write the merged list stays in memory, but the next Load() of a good file
    // replaces it.
    if (!Write()) return std::nullopt;
    return joined;
}

std::vector<GameHistoryEntry> GameHistory::NotUploaded() const {
    std::vector<GameHistoryEntry> out;
    for (const GameHistoryEntry& e : entries_)
        if (!e.uploaded) out.push_back(e);
    return out;
}

bool GameHistory::MarkUploaded(const std::vector<std::string>& ids) {
    Load();
    const std::unordered_set<std::string> taken(ids.begin(), ids.end());
    bool changed = false;
    for (GameHistoryEntry& e : entries_)
        if (!e.uploaded && taken.count(e.id)) e.uploaded = changed = true;
    // Ids that are unknown or already marked change nothing, and then no write is needed to report
    // success.
    return !changed || Write();
}

std::optional<std::filesystem::path> GameHistory::TakeKeptAside() {
    // Hands the path out once; the exchange empties the member, which moving from an optional
    // alone would not do.
    return std::exchange(keptAside_, std::nullopt);
}

}  // namespace pellumo
