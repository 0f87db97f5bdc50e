// SPDX-License-Identifier: Apache-2.0
#include "server/stores/memory/memory_score_rows.h"

namespace pellumo::server {

// Implements score storage on ordered maps, sets and vectors behind one mutex, with a guard that
// takes the lock and returns kError while failing_ is set. The private helpers take no lock and
// must run with it held, since the mutex is not recursive. Player and deal ids are vector
// positions plus one, which leaves 0 free to mean none. The two commit calls compare what the
// caller read earlier with what is stored now, and return kConflict before any row changes if the
// two differ.
#define PELLUMO_ROWS_GUARD        \
    std::lock_guard lock(mutex_); \
    if (failing_) return StoreStatus::kError

void MemoryScoreRows::SetFailing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
}

// Locks without the guard, so it still answers while failing_ is set.
std::map<std::pair<StandingKey, int64_t>, StandingEntry> MemoryScoreRows::AllEntries() {
    std::lock_guard lock(mutex_);
    return entries_;
}

StoreStatus MemoryScoreRows::FindBoard(const std::string& name, int64_t* id) {
    PELLUMO_ROWS_GUARD;
    auto it = boards_.find(name);
    if (it == boards_.end()) return StoreStatus::kNotFound;
    *id = it->second;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::EnsureBoard(const std::string& name, bool, int64_t* id) {
    PELLUMO_ROWS_GUARD;
    // The proposed id is used only if the name is new; emplace leaves an existing board alone.
    // With two boards stored, the next one gets 3.
    auto [it, added] = boards_.emplace(name, int64_t(boards_.size()) + 1);
    *id = it->second;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::FindPlayer(const std::string& name, int64_t* id) {
    PELLUMO_ROWS_GUARD;
    auto it = players_.find(name);
    if (it == players_.end()) return StoreStatus::kNotFound;
    *id = it->second;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::EnsurePlayer(const std::string& name, int64_t, int64_t* id) {
    PELLUMO_ROWS_GUARD;
    auto [it, added] = players_.emplace(name, int64_t(player_names_.size()) + 1);
    // Growing the list only for new names keeps the name of id n at index n - 1.
    if (added) player_names_.push_back(name);
    *id = it->second;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::PlayerNames(const std::vector<int64_t>& ids,
                                         std::vector<std::string>* names) {
    PELLUMO_ROWS_GUARD;
    names->clear();
    for (int64_t id : ids) {
        const bool known = id >= 1 && id <= int64_t(player_names_.size());
        // An unknown id gives an empty string rather than being skipped, so names[i] still belongs
        // to ids[i].
        names->push_back(known ? player_names_[size_t(id - 1)] : std::string());
    }
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::ReadEntries(int64_t player, const std::vector<StandingKey>& keys,
                                         std::vector<std::optional<StandingEntry>>* entries) {
    PELLUMO_ROWS_GUARD;
    entries->clear();
    for (const StandingKey& key : keys) {
        auto it = entries_.find({key, player});
        entries->push_back(it == entries_.end() ? std::nullopt
                                                : std::optional<StandingEntry>(it->second));
    }
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::ListEntries(const StandingKey& key, std::vector<StandingRow>* rows) {
    PELLUMO_ROWS_GUARD;
    rows->clear();
    // Entries sort by key and then player, so starting at the lowest possible player and stopping
    // at the first other key visits just this list. Rows come out by player, not by score.
    for (auto it = entries_.lower_bound({key, INT64_MIN});
         it != entries_.end() && it->first.first == key; ++it) {
        rows->push_back(StandingRow{it->first.second, it->second});
    }
    return StoreStatus::kOk;
}

int64_t MemoryScoreRows::Known(const PlayerRef& player) const {
    // A nonzero id is taken as given, without a lookup; the name matters only when the id is 0.
    if (player.id != 0) return player.id;
    auto it = players_.find(player.name);
    return it == players_.end() ? 0 : it->second;
}

int64_t MemoryScoreRows::Create(const PlayerRef& player) {
    if (const int64_t id = Known(player)) return id;
    // The name goes in first, so the new size is the id: with four names stored, the fifth lands
    // at index 4 and gets id 5.
    player_names_.push_back(player.name);
    const int64_t id = int64_t(player_names_.size());
    players_.emplace(player.name, id);
    return id;
}

void MemoryScoreRows::BeforeNextCommit(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    before_commit_ = std::move(hook);
}

StoreStatus MemoryScoreRows::CommitScore(const ScoreWrite& write, ScoreCommit* done) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // Swapping with an empty function takes the hook out, so it runs once. It is called after
        // this scope has released the mutex, which lets the hook call the store without deadlock.
        hook.swap(before_commit_);
    }
    if (hook) hook();
    PELLUMO_ROWS_GUARD;
    const int64_t known = Known(write.player);
    // Checks all entries before writing, so a conflict on the last one leaves the earlier ones,
    // the player table and the result count untouched.
    for (const EntryWrite& e : write.entries) {
        auto it = known ? entries_.find({e.key, known}) : entries_.end();
        // An unknown player or a missing entry compares as an empty value, so an expected seq of
        // 12 conflicts with it just as it does with a stored 13.
        const std::optional<int64_t> stored =
            it == entries_.end() ? std::nullopt : std::optional<int64_t>(it->second.seq);
        if (stored != e.expected_seq) return StoreStatus::kConflict;
    }
    done->player = Create(write.player);
    if (write.result) ++results_[write.result->board];
    done->seqs.clear();
    for (const EntryWrite& e : write.entries) {
        // One counter serves all lists, so a later write gets a higher seq than those before it.
        // The seqs are returned in the order of write.entries.
        const int64_t seq = next_seq_++;
        entries_[{e.key, done->player}] = StandingEntry{e.score, seq, e.achieved_ms};
        done->seqs.push_back(seq);
    }
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::PruneEntries(int64_t board, Period period, int64_t before_bucket) {
    PELLUMO_ROWS_GUARD;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const StandingKey& key = it->first.first;
        const bool old = key.board == board && key.period == period && key.bucket < before_bucket;
        // Erasing invalidates the iterator, so the next one comes from erase itself; std::next is
        // only evaluated for entries that stay. An entry whose bucket equals before_bucket is
        // kept.
        it = old ? entries_.erase(it) : std::next(it);
    }
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::CountResults(int64_t board, int64_t* count) {
    PELLUMO_ROWS_GUARD;
    auto it = results_.find(board);
    *count = it == results_.end() ? 0 : it->second;
    return StoreStatus::kOk;
}

DealRow* MemoryScoreRows::Deal(int64_t board, const common::Deal& deal) {
    // The pointer returned leads into deals_, so adding a deal can invalidate it.
    for (DealRow& stored : deals_) {
        if (stored.board == board && stored.deal == deal) return &stored;
    }
    return nullptr;
}

StoreStatus MemoryScoreRows::FindDeal(int64_t board, const common::Deal& deal, DealRow* row) {
    PELLUMO_ROWS_GUARD;
    const DealRow* stored = Deal(board, deal);
    if (!stored) return StoreStatus::kNotFound;
    *row = *stored;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::CommitDealPlay(const DealPlayWrite& write) {
    PELLUMO_ROWS_GUARD;
    DealRow* row = Deal(write.board, write.deal);
    if (!row) {
        // A caller who expects a play count has seen this deal, which does not fit with its
        // absence here.
        if (write.expected_plays) return StoreStatus::kConflict;
        DealRow added;
        // Taken before the push, this is the deal's index plus one, which DealFrom relies on.
        added.id = int64_t(deals_.size()) + 1;
        added.board = write.board;
        added.deal = write.deal;
        added.first_ms = write.at_ms;
        deals_.push_back(added);
        // The address is taken after the push, which may have moved the vector.
        row = &deals_.back();
        row->first_player = Create(write.player);
    } else {
        if (!write.expected_plays) return StoreStatus::kConflict;
        const int64_t known = Known(write.player);
        // Must come before the play count check. If a play raised the count from 3 to 4 and is
        // sent again still expecting 3, the answer is kDuplicate rather than kConflict.
        if (known && plays_.count({row->id, known, write.score})) return StoreStatus::kDuplicate;
        if (row->plays != *write.expected_plays) return StoreStatus::kConflict;
    }
    // For a new deal this finds the player created above and returns the same id.
    const int64_t player = Create(write.player);
    plays_.insert({row->id, player, write.score});
    // The totals are stored as the caller worked them out; the comparison with expected_plays is
    // what ensures they started from the current row.
    row->plays = write.after.plays;
    row->total_ms = write.after.total_ms;
    row->best_ms = write.after.best_ms;
    // A best_player of 0 stands for the writer, whose id may not have existed until this commit.
    row->best_player = write.after.best_player ? write.after.best_player : player;
    row->last_ms = write.after.last_ms;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::DealFrom(int64_t board, int64_t from_id, DealRow* row) {
    PELLUMO_ROWS_GUARD;
    // A from_id below 1 starts at the first deal. The search includes from_id itself: 3 starts at
    // index 2, and the first match has the lowest id.
    for (size_t i = size_t(std::max<int64_t>(from_id, 1) - 1); i < deals_.size(); ++i) {
        if (deals_[i].board == board) {
            *row = deals_[i];
            return StoreStatus::kOk;
        }
    }
    return StoreStatus::kNotFound;
}

StoreStatus MemoryScoreRows::MaxDealId(int64_t* id) {
    PELLUMO_ROWS_GUARD;
    *id = int64_t(deals_.size());
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::CountDeals(int64_t board, int64_t* count) {
    PELLUMO_ROWS_GUARD;
    *count = 0;
    for (const DealRow& row : deals_) *count += row.board == board;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::CompareDealPlay(int64_t deal, int64_t player, int64_t score,
                                             DealStanding* standing) {
    PELLUMO_ROWS_GUARD;
    *standing = {};
    // The plays are in (deal, player, score) order: each player's first is their best.
    int64_t last = 0;
    for (auto it = plays_.lower_bound({deal, INT64_MIN, INT64_MIN});
         it != plays_.end() && std::get<0>(*it) == deal; ++it) {
        const auto& [d, who, time] = *it;
        // Asked for player 5 with 50, where player 7 has 40 and 55 and player 9 has 70: 7 counts
        // once with 40, its 55 is skipped, and 9 counts as slower. The result is two others, one
        // slower; a tie would not be slower.
        if (who == player || who == last) continue;
        last = who;
        ++standing->others;
        standing->slower += time > score;
    }
    return StoreStatus::kOk;
}

// Taking a name that is already there is not an error: the call returns kOk with reserved set to
// false.
StoreStatus MemoryScoreRows::InsertGuest(const std::string& name, const std::string&,
                                         const std::string&, int64_t, bool* reserved) {
    PELLUMO_ROWS_GUARD;
    *reserved = guests_.insert(name).second;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::PutRecord(const RecordRow& row) {
    PELLUMO_ROWS_GUARD;
    records_[{row.board, row.player}] = row;
    return StoreStatus::kOk;
}

StoreStatus MemoryScoreRows::GetRecord(int64_t board, int64_t player, RecordRow* row) {
    PELLUMO_ROWS_GUARD;
    const auto it = records_.find({board, player});
    if (it == records_.end()) return StoreStatus::kNotFound;
    *row = it->second;
    return StoreStatus::kOk;
}

#undef PELLUMO_ROWS_GUARD

}  // namespace pellumo::server
