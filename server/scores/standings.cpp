// SPDX-License-Identifier: Apache-2.0
#include "server/scores/standings.h"

#include <unordered_map>

namespace pellumo::server {

namespace {

bool Better(bool lower_is_better, int64_t a, int64_t b) {
    return lower_is_better ? a < b : a > b;
}

StandingKey KeyOf(const RankSetId& set) {
    return StandingKey{set.board, set.period, set.bucket};
}

RankMember MemberOf(const StandingRow& row) {
    return RankMember{row.player, row.entry.score, row.entry.seq, row.entry.achieved_ms};
}

}  // namespace

PeriodScores MergeScores(MergeRule rule, bool lower_is_better, int64_t score,
                         const PeriodScores& old) {
    PeriodScores next{};
    int64_t gain = 0;  // running totals: what the all-time total grew by
    for (size_t i = 0; i < std::size(kAllPeriods); ++i) {
        if (rule == MergeRule::kBestResult) {
            if (!old[i] || Better(lower_is_better, score, *old[i])) next[i] = score;
        } else if (kAllPeriods[i] == Period::kAllTime) {
            const int64_t before = old[i].value_or(0);
            if (score > before) {
                gain = score - before;
                next[i] = score;
            }
        } else if (gain > 0) {
            next[i] = old[i].value_or(0) + gain;
        }
    }
    return next;
}

PruneCuts Standings::CutsAt(int64_t now_ms) {
    return PruneCuts{PeriodStartMs(Period::kDaily, now_ms) - kKeepDailyMs,
                     PeriodStartMs(Period::kWeekly, now_ms) - kKeepWeeklyMs};
}

bool Standings::ReadOld(int64_t player, const std::array<RankSetId, 3>& sets, bool cached,
                        std::array<std::optional<StandingEntry>, 3>* old) {
    std::vector<size_t> missing;
    std::vector<RankMember> members;
    const std::vector<StoreStatus> found =
        cached ? ranks_.FindAll({sets.begin(), sets.end()}, player, &members)
               : std::vector<StoreStatus>(sets.size(), StoreStatus::kNotPresent);
    for (size_t i = 0; i < sets.size(); ++i) {
        (*old)[i].reset();
        const StoreStatus status = i < found.size() ? found[i] : StoreStatus::kError;
        if (status == StoreStatus::kOk) {
            (*old)[i] = StandingEntry{members[i].score, members[i].seq, members[i].achieved_ms};
        } else if (status != StoreStatus::kNotFound) {
            missing.push_back(i);
        }
    }
    if (missing.empty()) return true;
    std::vector<StandingKey> keys;
    for (size_t i : missing) keys.push_back(KeyOf(sets[i]));
    std::vector<std::optional<StandingEntry>> read;
    if (rows_.ReadEntries(player, keys, &read) != StoreStatus::kOk || read.size() != keys.size())
        return false;
    for (size_t k = 0; k < missing.size(); ++k) (*old)[missing[k]] = read[k];
    return true;
}

StoreStatus Standings::Submit(const ScoreSubmission& s) {
    const bool lower = s.board.lower_is_better;
    if (s.rule == MergeRule::kRunningTotal && lower) return StoreStatus::kRefused;
    int64_t board = 0;
    if (names_.EnsureBoard(s.board.name, lower, &board) != StoreStatus::kOk)
        return StoreStatus::kError;
    Prune(board, s.now_ms);
    std::array<RankSetId, 3> sets;
    for (size_t i = 0; i < sets.size(); ++i) {
        const Period period = kAllPeriods[i];
        sets[i] = RankSetId{board, period, PeriodStartMs(period, s.now_ms), lower};
    }

    if (!ranks_.Shared()) {
        // Sets in this process's memory are worth filling at once, while they
        // are small: from then on a submission reads nothing from the rows.
        for (const RankSetId& set : sets) {
            if (ranks_.Present(set) == StoreStatus::kNotPresent) BuildUnlessBusy(set);
        }
    }

    int64_t player = 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (player == 0) {  // 0 again: the write creates the player
            const auto found = names_.PlayerOrZero(s.player);
            if (!found) return StoreStatus::kError;
            player = *found;
        }
        std::array<std::optional<StandingEntry>, 3> old;
        // The sets may lag the rows (another process's write not yet put,
        // one that died before it put): a write from what they held then
        // finds its entry changed and is refused, and after a refused write
        // only the rows can say what is there now.
        const bool cached = attempt == 0;
        if (player != 0 && !ReadOld(player, sets, cached, &old)) return StoreStatus::kError;
        PeriodScores old_scores{};
        for (size_t i = 0; i < old.size(); ++i) {
            if (old[i]) old_scores[i] = old[i]->score;
        }
        const PeriodScores next = MergeScores(s.rule, lower, s.score, old_scores);

        ScoreWrite write;
        write.player = PlayerRef{player, s.player, s.now_ms};
        if (s.rule == MergeRule::kBestResult)
            write.result = ScoreWrite::Result{board, s.score, s.now_ms};
        std::vector<size_t> moved;  // which sets the entries are for
        for (size_t i = 0; i < next.size(); ++i) {
            if (!next[i]) continue;
            const std::optional<int64_t> seq =
                old[i] ? std::optional<int64_t>(old[i]->seq) : std::nullopt;
            write.entries.push_back(EntryWrite{KeyOf(sets[i]), seq, *next[i], s.now_ms});
            moved.push_back(i);
        }
        if (!write.result && write.entries.empty()) return StoreStatus::kOk;  // nothing changes

        ScoreCommit done;
        const StoreStatus status = rows_.CommitScore(write, &done);
        if (status == StoreStatus::kConflict) continue;
        if (status != StoreStatus::kOk || done.seqs.size() != write.entries.size())
            return StoreStatus::kError;
        if (player == 0) names_.Learn(s.player, done.player);
        std::vector<RankPut> puts;
        for (size_t k = 0; k < moved.size(); ++k) {
            puts.push_back({sets[moved[k]], RankMember{done.player, write.entries[k].score,
                                                       done.seqs[k], s.now_ms}});
        }
        const std::vector<StoreStatus> statuses = ranks_.PutAll(puts);
        for (size_t k = 0; k < puts.size(); ++k) {
            const RankSetId& set = puts[k].set;
            const StoreStatus put = statuses[k];
            if (put == StoreStatus::kError) {
                std::lock_guard lock(sets_mutex_);
                stale_.insert(set);
            } else if (put == StoreStatus::kNotPresent) {
                // Built now, while the set is as small as it will ever be;
                // otherwise every write until the first read would miss it
                // and that read would pay for all of them at once.
                BuildUnlessBusy(set);
            }
        }
        return StoreStatus::kOk;
    }
    return StoreStatus::kError;  // refused again and again: the entry is far too busy
}

void Standings::Prune(int64_t board, int64_t now_ms) {
    const int64_t day = PeriodStartMs(Period::kDaily, now_ms);
    {
        std::lock_guard lock(sets_mutex_);
        auto it = pruned_day_.find(board);
        if (it != pruned_day_.end() && it->second == day) return;
    }
    const PruneCuts cuts = CutsAt(now_ms);
    // A failed prune is tried again by the next submission.
    if (rows_.PruneEntries(board, Period::kDaily, cuts.daily) != StoreStatus::kOk ||
        rows_.PruneEntries(board, Period::kWeekly, cuts.weekly) != StoreStatus::kOk) {
        return;
    }
    std::vector<RankSetId> old;
    {
        std::lock_guard lock(sets_mutex_);
        pruned_day_[board] = day;
        for (const RankSetId& set : built_) {
            if (set.board == board &&
                ((set.period == Period::kDaily && set.bucket < cuts.daily) ||
                 (set.period == Period::kWeekly && set.bucket < cuts.weekly))) {
                old.push_back(set);
            }
        }
    }
    for (const RankSetId& set : old) Forget(set);
}

void Standings::Forget(const RankSetId& set) {
    const bool dropped = ranks_.Drop(set) == StoreStatus::kOk;
    std::lock_guard lock(sets_mutex_);
    built_.erase(set);
    if (dropped) {
        stale_.erase(set);
    } else {
        stale_.insert(set);
    }
}

void Standings::DropStale() {
    std::vector<RankSetId> stale;
    {
        std::lock_guard lock(sets_mutex_);
        if (stale_.empty()) return;
        stale.assign(stale_.begin(), stale_.end());
    }
    for (const RankSetId& set : stale) Forget(set);
}

void Standings::BuildUnlessBusy(const RankSetId& set) {
    std::unique_lock build(build_mutex_, std::try_to_lock);
    // A build under way puts what this write committed when it reads the
    // rows again, so nothing waits for it here.
    if (build.owns_lock()) BuildLocked(set);
}

bool Standings::Build(const RankSetId& set) {
    std::lock_guard build(build_mutex_);
    return BuildLocked(set);
}

bool Standings::BuildLocked(const RankSetId& set) {
    const StoreStatus present = ranks_.Present(set);
    if (present == StoreStatus::kError) return false;
    if (present != StoreStatus::kOk) {
        // Nothing holds writes back meanwhile: a build of a million rows takes
        // seconds, and a submission must not wait for it.
        std::vector<StandingRow> rows;
        if (rows_.ListEntries(KeyOf(set), &rows) != StoreStatus::kOk) return false;
        {
            std::vector<RankMember> members;
            members.reserve(rows.size());
            for (const StandingRow& row : rows) members.push_back(MemberOf(row));
            if (ranks_.Rebuild(set, std::move(members)) != StoreStatus::kOk) return false;
            std::lock_guard lock(sets_mutex_);
            stale_.erase(set);
        }
        // Commits that fell between the read and the rebuild, of this process
        // or another, had their Puts refused by the set not yet present: what
        // the rows hold by now is put again. A commit after this second read
        // puts into the built set itself. A Put never undoes a newer one, so
        // this cannot undo a later write either.
        std::unordered_map<int64_t, int64_t> first;  // player -> seq
        first.reserve(rows.size());
        for (const StandingRow& row : rows) first[row.player] = row.entry.seq;
        std::vector<StandingRow> now;
        if (rows_.ListEntries(KeyOf(set), &now) != StoreStatus::kOk) return false;
        for (const StandingRow& row : now) {
            auto it = first.find(row.player);
            if (it != first.end() && it->second == row.entry.seq) continue;
            if (ranks_.Put(set, MemberOf(row)) != StoreStatus::kOk) {
                std::lock_guard lock(sets_mutex_);
                stale_.insert(set);
                return false;
            }
        }
    }
    // Once a newer bucket of a period is asked for, the older ones are no
    // longer worth their memory; they are built again if someone asks.
    std::vector<RankSetId> older;
    {
        std::lock_guard lock(sets_mutex_);
        for (const RankSetId& known : built_) {
            if (known.board == set.board && known.period == set.period &&
                known.bucket < set.bucket) {
                older.push_back(known);
            }
        }
        built_.insert(set);
    }
    for (const RankSetId& known : older) Forget(known);
    return true;
}

std::optional<LeaderboardPage> Standings::Page(const LeaderboardQuery& q) {
    LeaderboardPage page;
    int64_t board = 0;
    const StoreStatus board_status = names_.FindBoard(q.board.name, &board);
    if (board_status == StoreStatus::kNotFound) return page;  // nothing was ever submitted to it
    if (board_status != StoreStatus::kOk) return std::nullopt;
    int64_t player = 0;
    if (!q.player.empty()) {
        const auto found = names_.PlayerOrZero(q.player);
        if (!found) return std::nullopt;
        player = *found;
    }
    const RankSetId set{board, q.period, PeriodStartMs(q.period, q.now_ms),
                        q.board.lower_is_better};
    DropStale();
    const RankRead read{player, q.offset, q.offset >= 0 ? q.limit : 0};
    RankPage ranked;
    StoreStatus status = ranks_.Read(set, read, &ranked);
    if (status == StoreStatus::kNotPresent) {
        if (!Build(set)) return std::nullopt;
        status = ranks_.Read(set, read, &ranked);
    }
    if (status != StoreStatus::kOk) return std::nullopt;

    page.total = ranked.total;
    if (ranked.player_position >= 0) {
        page.player_rank = ranked.player_position + 1;
        page.player_score = ranked.player_member.score;
    }
    std::vector<int64_t> ids;
    for (const RankMember& m : ranked.members) ids.push_back(m.player);
    std::vector<std::string> names;
    if (!ids.empty() && names_.Names(ids, &names) != StoreStatus::kOk) return std::nullopt;
    for (size_t i = 0; i < ranked.members.size(); ++i) {
        const RankMember& m = ranked.members[i];
        page.rows.push_back(
            LeaderboardRow{q.offset + int64_t(i) + 1, std::move(names[i]), m.score, m.achieved_ms});
    }
    return page;
}

StoreStatus Standings::KeepRecord(const BoardSpec& board, const std::string& player, int64_t score,
                                  int64_t now_ms, const std::string& record) {
    int64_t board_id = 0, player_id = 0;
    if (const auto s = names_.EnsureBoard(board.name, board.lower_is_better, &board_id);
        s != StoreStatus::kOk)
        return s;
    if (const auto s = names_.FindPlayer(player, &player_id); s != StoreStatus::kOk) return s;
    RecordRow kept;
    const StoreStatus old = rows_.GetRecord(board_id, player_id, &kept);
    if (old == StoreStatus::kOk &&
        (board.lower_is_better ? kept.score <= score : kept.score >= score))
        return StoreStatus::kDuplicate;
    if (old != StoreStatus::kOk && old != StoreStatus::kNotFound) return old;
    return rows_.PutRecord(RecordRow{board_id, player_id, score, now_ms, record});
}

StoreStatus Standings::FindRecord(const BoardSpec& board, const std::string& player,
                                  StoredRecord* found) {
    int64_t board_id = 0, player_id = 0;
    if (const auto s = names_.FindBoard(board.name, &board_id); s != StoreStatus::kOk) return s;
    if (const auto s = names_.FindPlayer(player, &player_id); s != StoreStatus::kOk) return s;
    RecordRow row;
    const StoreStatus s = rows_.GetRecord(board_id, player_id, &row);
    if (s == StoreStatus::kOk) *found = StoredRecord{row.score, row.at_ms, std::move(row.record)};
    return s;
}

int64_t Standings::ResultCount(const BoardSpec& board) {
    int64_t id = 0;
    if (names_.FindBoard(board.name, &id) != StoreStatus::kOk) return 0;
    int64_t count = 0;
    return rows_.CountResults(id, &count) == StoreStatus::kOk ? count : 0;
}

}  // namespace pellumo::server
