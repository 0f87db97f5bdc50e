// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/deal_text.h"
#include "server/base/periods.h"
#include "server/stores/store_status.h"

namespace pellumo::server {

// The durable rows of the score centre: boards, players, standings entries,
// the results log, deals with their plays, and guest names. Rows in, rows
// out: which score is better, how a submission merges, what a period is and
// when it is pruned are the rules of the layer above (standings.h,
// deal_book.h, guest_book.h), so a back end only keeps and reads rows.
//
// For whoever implements it:
// - Every call can fail and says so (kError); nothing is half-written then.
// - Atomicity: CommitScore and CommitDealPlay each write their whole batch or
//   nothing. A reply that says kOk means the rows are durable.
// - Concurrency: several server processes may share one database. Writes to
//   one player's entries are "write if still as read": each entry written
//   names the sequence it was read with (or that it was absent), and the
//   whole batch is refused with kConflict, nothing written, when any of them
//   no longer matches. The caller then reads again and retries. The same
//   holds for a deal's counters (`expected_plays`). In SQL that is an
//   UPDATE ... WHERE seq = expected, or an INSERT ... ON CONFLICT DO NOTHING
//   for "absent", each of which must touch exactly one row.
// - Reads see committed writes only, and every write committed before the
//   read began.
// - Sequence numbers (the tie-break: who got there first) are handed out by
//   the store inside the write, after the check passed, so a later write to
//   the same entry always gets a higher number than the one it replaced.
//   Numbers must be unique across every entry of the database, and only have
//   to grow: gaps are fine.
// - Find-or-create (EnsureBoard, EnsurePlayer, a PlayerRef by name) must give
//   every caller the same id when several create the same name at once.
// - Thread safety: every call may come from any request thread at once.

// Which standings list an entry belongs to: a board's period, by the start
// of that period in ms (0 for all time).
struct StandingKey {
    int64_t board = 0;
    Period period = Period::kAllTime;
    int64_t bucket = 0;
    auto operator<=>(const StandingKey&) const = default;
};

// One player's entry in one standings list.
struct StandingEntry {
    int64_t score = 0;
    int64_t seq = 0;  // tie-break: the smaller got there first
    int64_t achieved_ms = 0;
    auto operator<=>(const StandingEntry&) const = default;
};

struct StandingRow {
    int64_t player = 0;
    StandingEntry entry;
};

// One entry a submission writes. The store checks `expected_seq` against the
// stored entry (nullopt: there must be none), then writes score and
// achieved_ms with a new sequence number.
struct EntryWrite {
    StandingKey key;
    std::optional<int64_t> expected_seq;
    int64_t score = 0;
    int64_t achieved_ms = 0;
};

// Who a write is for: a known player id, or (id 0) a name the store finds
// or creates inside the same transaction, so a failed write leaves no
// player row behind.
struct PlayerRef {
    int64_t id = 0;
    std::string name;    // used only when id is 0
    int64_t now_ms = 0;  // the new player's creation time
};

// Everything one submission changes, written together.
struct ScoreWrite {
    PlayerRef player;
    // A row of the results log (board, score, at_ms), when the board keeps one.
    struct Result {
        int64_t board = 0;
        int64_t score = 0;
        int64_t at_ms = 0;
    };
    std::optional<Result> result;
    std::vector<EntryWrite> entries;  // all of the same player
};

struct ScoreCommit {
    int64_t player = 0;         // the player's id (found or created)
    std::vector<int64_t> seqs;  // the number given to each entry, in order
};

// A deal as stored, with the counters the deal rules keep on it.
struct DealRow {
    int64_t id = 0;
    int64_t board = 0;
    common::Deal deal{};
    int64_t plays = 0;
    int64_t total_ms = 0;
    int64_t best_ms = 0;      // 0 while nobody finished it
    int64_t best_player = 0;  // player id, 0 for none
    int64_t first_player = 0;
    int64_t first_ms = 0;
    int64_t last_ms = 0;
};

// A finished play of a deal and the deal's counters after it, written
// together. When `expected_plays` is nullopt the deal must not be stored yet:
// it is stored with first_player = the player, first_ms = at_ms and the
// counters of `after` (kConflict if the board has it meanwhile). Otherwise
// the play is stored only if no play of the same (deal, player, score) is
// there (kDuplicate: nothing changed), and only if the deal still has
// `expected_plays` plays (kConflict).
struct DealPlayWrite {
    int64_t board = 0;
    common::Deal deal{};
    PlayerRef player;
    int64_t score = 0;
    int64_t at_ms = 0;
    std::optional<int64_t> expected_plays;
    // The counters to store: plays, total_ms, best_ms, best_player (0 stands
    // for this write's player when it is created by name), last_ms.
    DealRow after;
};

// Where one time stands among the other players of a deal: each of them
// counted once, by their best time on it.
struct DealStanding {
    int64_t others = 0;  // players of the deal other than this one
    int64_t slower = 0;  // of those, the ones whose best time is above this time
    bool operator==(const DealStanding&) const = default;
};

// The move record kept with a player's fastest replayed time on a board.
struct RecordRow {
    int64_t board = 0;
    int64_t player = 0;
    int64_t score = 0;
    int64_t at_ms = 0;
    std::string record;  // its bytes, bounded by the layer above
};

class ScoreRows {
  public:
    virtual ~ScoreRows() = default;

    // Boards and players: ids are never reused and never change.
    virtual StoreStatus FindBoard(const std::string& name, int64_t* id) = 0;
    virtual StoreStatus EnsureBoard(const std::string& name, bool lower_is_better, int64_t* id) = 0;
    virtual StoreStatus FindPlayer(const std::string& name, int64_t* id) = 0;
    virtual StoreStatus EnsurePlayer(const std::string& name, int64_t now_ms, int64_t* id) = 0;
    // Names in the order of `ids`; an unknown id gives an empty name.
    virtual StoreStatus PlayerNames(const std::vector<int64_t>& ids,
                                    std::vector<std::string>* names) = 0;

    // The player's entries under each key, in the order of `keys`.
    virtual StoreStatus ReadEntries(int64_t player, const std::vector<StandingKey>& keys,
                                    std::vector<std::optional<StandingEntry>>* entries) = 0;
    // Every entry of one list, in no particular order.
    virtual StoreStatus ListEntries(const StandingKey& key, std::vector<StandingRow>* rows) = 0;
    // The player (when named), the result row and the entries, all or nothing.
    virtual StoreStatus CommitScore(const ScoreWrite& write, ScoreCommit* done) = 0;
    // Deletes the entries of `board` and `period` whose bucket is before
    // `before_bucket`. Running it twice, or from two processes, is harmless.
    virtual StoreStatus PruneEntries(int64_t board, Period period, int64_t before_bucket) = 0;
    virtual StoreStatus CountResults(int64_t board, int64_t* count) = 0;

    // Deals: ids are dense, from 1, and deals are never deleted.
    virtual StoreStatus FindDeal(int64_t board, const common::Deal& deal, DealRow* row) = 0;
    virtual StoreStatus CommitDealPlay(const DealPlayWrite& write) = 0;
    // The board's deal with the smallest id >= from_id (kNotFound: none).
    virtual StoreStatus DealFrom(int64_t board, int64_t from_id, DealRow* row) = 0;
    // The largest deal id of any board (0 when there are none).
    virtual StoreStatus MaxDealId(int64_t* id) = 0;
    virtual StoreStatus CountDeals(int64_t board, int64_t* count) = 0;
    // `score` among the plays of deal `deal` by players other than `player`.
    virtual StoreStatus CompareDealPlay(int64_t deal, int64_t player, int64_t score,
                                        DealStanding* standing) = 0;

    // Move records: one per board and player, replaced whole.
    virtual StoreStatus PutRecord(const RecordRow& row) = 0;
    // kNotFound when the player keeps none on the board.
    virtual StoreStatus GetRecord(int64_t board, int64_t player, RecordRow* row) = 0;

    // Guest names: stores the name unless a guest has it; `reserved` says
    // whether this call stored it.
    virtual StoreStatus InsertGuest(const std::string& name, const std::string& platform,
                                    const std::string& app, int64_t now_ms, bool* reserved) = 0;
};

}  // namespace pellumo::server
