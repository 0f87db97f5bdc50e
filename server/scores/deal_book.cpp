// SPDX-License-Identifier: Apache-2.0
#include "server/scores/deal_book.h"

#include <algorithm>

namespace pellumo::server {

// Keeps the running counters of challenge deals by a read, compute and conditional write, and
// answers picks, counts and standings from the same rows. Submit reads a deal's row, lets
// AfterPlay work out the next one and commits it with the play count it started from; a conflict
// starts the round again. The reading methods look the board up first and stop when it is unknown.
// The class holds no counters itself, so concurrent submits meet only in the rows.
DealRow DealBook::AfterPlay(const std::optional<DealRow>& before, int64_t player, int64_t score,
                            int64_t now_ms) {
    DealRow after = before.value_or(DealRow{});
    if (!before) after.last_ms = now_ms;
    after.plays += 1;
    after.total_ms += score;
    // A best_ms of 0 means no time yet, so a first play sets it; an equal time leaves the earlier
    // holder in place.
    if (after.best_ms == 0 || score < after.best_ms) {
        after.best_ms = score;
        after.best_player = player;
    }
    // Plays can arrive out of time order: with 900 stored and now_ms 850, last_ms stays 900.
    after.last_ms = std::max(after.last_ms, now_ms);
    return after;
}

int64_t DealBook::AverageMs(const DealRow& row) {
    // Adding half the plays before the integer division does the rounding: 11 ms over 4 plays
    // gives (11 + 2) / 4 = 3. A row without plays gives 0 instead of dividing by zero.
    return row.plays > 0 ? (row.total_ms + row.plays / 2) / row.plays : 0;
}

StoreStatus DealBook::Submit(const DealSubmission& s) {
    int64_t board = 0;
    if (names_.EnsureBoard(s.board.name, s.board.lower_is_better, &board) != StoreStatus::kOk)
        return StoreStatus::kError;
    int64_t player = 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (player == 0) {  // 0 again: the write creates the player
            const auto found = names_.PlayerOrZero(s.player);
            if (!found) return StoreStatus::kError;
            player = *found;
        }
        DealRow stored;
        const StoreStatus read = rows_.FindDeal(board, s.deal, &stored);
        // kNotFound is no failure here: it makes this play the deal's first and leaves before
        // empty.
        if (read != StoreStatus::kOk && read != StoreStatus::kNotFound) return StoreStatus::kError;
        const std::optional<DealRow> before =
            read == StoreStatus::kOk ? std::optional<DealRow>(stored) : std::nullopt;

        DealPlayWrite write;
        write.board = board;
        write.deal = s.deal;
        write.player = PlayerRef{player, s.player, s.now_ms};
        write.score = s.score;
        write.at_ms = s.now_ms;
        // The count this attempt read ties the write to that state of the row; a new deal has none
        // to pass.
        if (before) write.expected_plays = before->plays;
        write.after = AfterPlay(before, player, s.score, s.now_ms);
        // The same player, deal and time again is the same play sent twice
        // (the signature carries no nonce), so it is counted once.
        switch (rows_.CommitDealPlay(write)) {
            case StoreStatus::kOk:
            case StoreStatus::kDuplicate:
                return StoreStatus::kOk;
            case StoreStatus::kConflict:
                // Continues the for loop, not the switch: the row is read afresh and the counters
                // recomputed, as those in write rest on an outdated row.
                continue;
            default:
                return StoreStatus::kError;
        }
    }
    return StoreStatus::kError;
}

std::optional<StoredDeal> DealBook::Pick(const BoardSpec& board, uint64_t random) {
    int64_t board_id = 0;
    if (names_.FindBoard(board.name, &board_id) != StoreStatus::kOk) return std::nullopt;
    int64_t max_id = 0;
    // With no deals stored this returns before max_id serves as a divisor.
    if (rows_.MaxDealId(&max_id) != StoreStatus::kOk || max_id <= 0) return std::nullopt;
    // Ids are dense (deals are never deleted), so a random id is a uniform
    // pick; the first deal stands in when the draw lands past the last one of
    // this board.
    const int64_t start = int64_t(random % uint64_t(max_id)) + 1;
    // With max_id 5 and random 12, start is 12 % 5 + 1 = 3. Only kNotFound leads to the second
    // pass; any other failure ends the pick.
    for (int64_t from : {start, int64_t(1)}) {
        DealRow row;
        const StoreStatus status = rows_.DealFrom(board_id, from, &row);
        if (status == StoreStatus::kNotFound) continue;
        if (status != StoreStatus::kOk) return std::nullopt;
        std::vector<std::string> names;
        // The order asked for here is what the indexes 0 and 1 below rely on; both ids may be the
        // same player.
        if (names_.Names({row.best_player, row.first_player}, &names) != StoreStatus::kOk)
            return std::nullopt;
        StoredDeal deal;
        deal.id = row.id;
        deal.deal = row.deal;
        deal.plays = row.plays;
        deal.average_ms = AverageMs(row);
        deal.best_ms = row.best_ms;
        deal.best_player = names[0];
        deal.first_player = names[1];
        deal.first_ms = row.first_ms;
        deal.last_ms = row.last_ms;
        return deal;
    }
    return std::nullopt;
}

// An unknown board and a failed read both give 0, so a caller cannot tell them apart.
int64_t DealBook::Count(const BoardSpec& board) {
    int64_t id = 0;
    if (names_.FindBoard(board.name, &id) != StoreStatus::kOk) return 0;
    int64_t count = 0;
    return rows_.CountDeals(id, &count) == StoreStatus::kOk ? count : 0;
}

// An unknown board or deal gives a default standing, while nullopt is kept for reads that failed.
std::optional<DealStanding> DealBook::Standing(const DealSubmission& s) {
    int64_t board = 0;
    const StoreStatus found = names_.FindBoard(s.board.name, &board);
    if (found == StoreStatus::kNotFound) return DealStanding{};
    if (found != StoreStatus::kOk) return std::nullopt;
    DealRow deal;
    const StoreStatus stored = rows_.FindDeal(board, s.deal, &deal);
    if (stored == StoreStatus::kNotFound) return DealStanding{};
    if (stored != StoreStatus::kOk) return std::nullopt;
    const auto player = names_.PlayerOrZero(s.player);
    if (!player) return std::nullopt;
    DealStanding standing;
    if (rows_.CompareDealPlay(deal.id, *player, s.score, &standing) != StoreStatus::kOk)
        return std::nullopt;
    return standing;
}

}  // namespace pellumo::server
