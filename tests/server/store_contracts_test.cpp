// SPDX-License-Identifier: Apache-2.0
// The contracts of score_rows.h and rank_store.h, run here against the
// in-memory stores and the SQLite rows; other back ends instantiate the same
// suites.

#include "server/store_contracts.h"

#include <unistd.h>

#include <filesystem>

#include "server/stores/memory/memory_rank_store.h"
#include "server/stores/memory/memory_score_rows.h"
#include "server/stores/sqlite/sqlite_score_rows.h"

namespace pellumo::server {
namespace {

// One day in milliseconds: 24 * 60 * 60 * 1000. Bucket starts below are written as multiples of
// it, so 3 * kDay is the day that begins 72 hours after zero.
constexpr int64_t kDay = 86'400'000;

TEST_P(ScoreRowsContract, BoardsAndPlayersKeepOneIdPerName) {
    int64_t id = 0;
    EXPECT_EQ(rows_->FindBoard("b", &id), StoreStatus::kNotFound);
    int64_t b1 = 0, b2 = 0, again = 0;
    ASSERT_EQ(rows_->EnsureBoard("b", true, &b1), StoreStatus::kOk);
    ASSERT_EQ(rows_->EnsureBoard("c", false, &b2), StoreStatus::kOk);
    // Ensuring a known name must hand back the id of the first call, which is what makes the call
    // safe to repeat.
    ASSERT_EQ(rows_->EnsureBoard("b", true, &again), StoreStatus::kOk);
    EXPECT_NE(b1, b2);
    EXPECT_EQ(b1, again);
    ASSERT_EQ(rows_->FindBoard("b", &id), StoreStatus::kOk);
    EXPECT_EQ(id, b1);

    EXPECT_EQ(rows_->FindPlayer("ann", &id), StoreStatus::kNotFound);
    int64_t ann = 0, bob = 0;
    ASSERT_EQ(rows_->EnsurePlayer("ann", 5, &ann), StoreStatus::kOk);
    ASSERT_EQ(rows_->EnsurePlayer("bob", 5, &bob), StoreStatus::kOk);
    // A different time, 6 instead of 5, must not make a second Ann: the name alone decides.
    ASSERT_EQ(rows_->EnsurePlayer("ann", 6, &again), StoreStatus::kOk);
    EXPECT_EQ(ann, again);
    // Zero can't be a player's id, because a PlayerRef with id 0 means "go by the name".
    EXPECT_NE(ann, 0);
    std::vector<std::string> names;
    // The names come back in the order of the ids asked for, one slot each. An unknown id leaves
    // an empty string, so the caller can still pair names with ids by index.
    ASSERT_EQ(rows_->PlayerNames({bob, 999'999, ann}, &names), StoreStatus::kOk);
    EXPECT_EQ(names, (std::vector<std::string>{"bob", "", "ann"}));
}

// Each entry of a ScoreWrite carries the seq its writer read, or an empty optional if it read no
// entry. CommitScore compares these with what is stored and writes everything or nothing, so of
// two writers who read the same state only the first gets through.
TEST_P(ScoreRowsContract, EntriesAreWrittenOnlyIfStillAsRead) {
    int64_t board = 0;
    ASSERT_EQ(rows_->EnsureBoard("b", true, &board), StoreStatus::kOk);
    const StandingKey all{board, Period::kAllTime, 0};
    const StandingKey day{board, Period::kDaily, 3 * kDay};

    // The player is created by name inside the write.
    ScoreWrite first{
        {0, "ann", 10}, ScoreWrite::Result{board, 50, 10}, {{all, {}, 50, 10}, {day, {}, 50, 10}}};
    ScoreCommit done;
    ASSERT_EQ(rows_->CommitScore(first, &done), StoreStatus::kOk);
    ASSERT_EQ(done.seqs.size(), 2u);
    // Entries of one write get different numbers too. The mixed batch further down relies on this:
    // the all-time seq has to be a wrong guess for the daily entry.
    EXPECT_NE(done.seqs[0], done.seqs[1]);
    const int64_t ann = done.player;
    int64_t found = 0;
    ASSERT_EQ(rows_->FindPlayer("ann", &found), StoreStatus::kOk);
    EXPECT_EQ(found, ann);

    // A second writer that read "absent" too is refused, and writes nothing,
    // not even its result row; by name or by id alike.
    for (const PlayerRef& who : {PlayerRef{0, "ann", 11}, PlayerRef{ann, "", 0}}) {
        // The empty expected seq says "no entry yet", but the first write has already stored one
        // for this key.
        ScoreWrite stale{who, ScoreWrite::Result{board, 40, 11}, {{all, {}, 40, 11}}};
        EXPECT_EQ(rows_->CommitScore(stale, &done), StoreStatus::kConflict);
    }
    // One result row, from the first write. Two would mean that a refused write had left its row
    // behind.
    int64_t results = 0;
    ASSERT_EQ(rows_->CountResults(board, &results), StoreStatus::kOk);
    EXPECT_EQ(results, 1);
    // Nor does a refused write create its player.
    ScoreWrite refused{{0, "bob", 11}, std::nullopt, {{all, int64_t{12345}, 40, 11}}};
    // Bob has no entry, so the expected seq 12345 can't match. The conflict must be found before
    // the player is kept, or undone together with him.
    EXPECT_EQ(rows_->CommitScore(refused, &done), StoreStatus::kConflict);
    EXPECT_EQ(rows_->FindPlayer("bob", &found), StoreStatus::kNotFound);

    std::vector<std::optional<StandingEntry>> read;
    const StandingKey week{board, Period::kWeekly, 0};
    // The answers follow the order of the keys: the day, then the week that was never written and
    // so is empty, then all time.
    ASSERT_EQ(rows_->ReadEntries(ann, {day, week, all}, &read), StoreStatus::kOk);
    ASSERT_EQ(read.size(), 3u);
    ASSERT_TRUE(read[0] && read[2]);
    EXPECT_FALSE(read[1]);
    // The seq is compared with itself because the number is the store's to choose. This line pins
    // only the score 50 and the time 10.
    EXPECT_EQ(*read[2], (StandingEntry{50, read[2]->seq, 10}));

    // The batch fails whole when one of its entries moved.
    const int64_t all_seq = read[2]->seq;
    // The all-time entry would match, but the daily one is given the all-time seq. One mismatch
    // has to refuse both.
    ScoreWrite mixed{{ann, "", 0}, std::nullopt, {{all, all_seq, 30, 12}, {day, all_seq, 30, 12}}};
    EXPECT_EQ(rows_->CommitScore(mixed, &done), StoreStatus::kConflict);
    // Uses the seqs read before the mixed batch. That it succeeds shows the mixed batch changed
    // neither entry.
    ScoreWrite good{
        {ann, "", 0}, std::nullopt, {{all, all_seq, 30, 12}, {day, read[0]->seq, 30, 12}}};
    ASSERT_EQ(rows_->CommitScore(good, &done), StoreStatus::kOk);
    EXPECT_EQ(done.player, ann);
    // A later write of an entry always gets a higher number.
    EXPECT_GT(done.seqs[0], all_seq);
    // This read asks for one key, so the all-time entry is now at index 0, not 2 as before.
    ASSERT_EQ(rows_->ReadEntries(ann, {all}, &read), StoreStatus::kOk);
    EXPECT_EQ(*read[0], (StandingEntry{30, done.seqs[0], 12}));
    // Still one: the good write carried no result, and updating standings alone adds no result
    // row.
    ASSERT_EQ(rows_->CountResults(board, &results), StoreStatus::kOk);
    EXPECT_EQ(results, 1);
}

TEST_P(ScoreRowsContract, ListsAndPrunesByBucket) {
    int64_t board = 0, other = 0, ann = 0, bob = 0;
    ASSERT_EQ(rows_->EnsureBoard("b", true, &board), StoreStatus::kOk);
    ASSERT_EQ(rows_->EnsureBoard("o", true, &other), StoreStatus::kOk);
    ASSERT_EQ(rows_->EnsurePlayer("ann", 0, &ann), StoreStatus::kOk);
    ASSERT_EQ(rows_->EnsurePlayer("bob", 0, &bob), StoreStatus::kOk);
    ScoreCommit done;
    // On each day d, on both boards, Ann gets the score d and Bob d + 1. The bucket of day 1 thus
    // holds 1 for Ann and 2 for Bob.
    for (int64_t d = 0; d < 3; ++d) {
        for (int64_t b : {board, other}) {
            const StandingKey key{b, Period::kDaily, d * kDay};
            ASSERT_EQ(rows_->CommitScore({{ann, "", 0}, std::nullopt, {{key, {}, d, d}}}, &done),
                      StoreStatus::kOk);
            ASSERT_EQ(
                rows_->CommitScore({{bob, "", 0}, std::nullopt, {{key, {}, d + 1, d}}}, &done),
                StoreStatus::kOk);
        }
    }
    std::vector<StandingRow> listed;
    ASSERT_EQ(rows_->ListEntries({board, Period::kDaily, kDay}, &listed), StoreStatus::kOk);
    ASSERT_EQ(listed.size(), 2u);
    // The contract promises no order for the listing, so the test sorts by player id before it
    // looks at a row.
    std::sort(listed.begin(), listed.end(),
              [](const StandingRow& a, const StandingRow& b) { return a.player < b.player; });
    // Nor is it promised that Ann, created first, has the smaller id. If she has, the first row is
    // hers with score 1, otherwise it is Bob's with 2.
    EXPECT_EQ(listed[0].entry.score, ann < bob ? 1 : 2);

    // The bound is exclusive: buckets that start before 2 * kDay go, which are days 0 and 1, and
    // the one that starts exactly there stays.
    ASSERT_EQ(rows_->PruneEntries(board, Period::kDaily, 2 * kDay), StoreStatus::kOk);
    // Pruning again finds nothing to remove and must still report kOk.
    ASSERT_EQ(rows_->PruneEntries(board, Period::kDaily, 2 * kDay), StoreStatus::kOk);
    for (int64_t d = 0; d < 3; ++d) {
        ASSERT_EQ(rows_->ListEntries({board, Period::kDaily, d * kDay}, &listed), StoreStatus::kOk);
        EXPECT_EQ(listed.size(), d < 2 ? 0u : 2u) << d;
        ASSERT_EQ(rows_->ListEntries({other, Period::kDaily, d * kDay}, &listed), StoreStatus::kOk);
        EXPECT_EQ(listed.size(), 2u) << "another board is left alone";
    }
}

// A deal row is guarded by its play count: the writer states the count it read, or none for a new
// deal, together with the counters as they should be afterwards. The writer does that arithmetic;
// the store checks the count and fills in the ids and the players.
TEST_P(ScoreRowsContract, DealsCountEachPlayOnceAndOnlyIfStillAsRead) {
    int64_t board = 0, other = 0, bob = 0;
    ASSERT_EQ(rows_->EnsureBoard("deals", true, &board), StoreStatus::kOk);
    ASSERT_EQ(rows_->EnsureBoard("other", true, &other), StoreStatus::kOk);
    ASSERT_EQ(rows_->EnsurePlayer("bob", 0, &bob), StoreStatus::kOk);
    int64_t max_id = -1;
    ASSERT_EQ(rows_->MaxDealId(&max_id), StoreStatus::kOk);
    // With no deals the highest id is 0, so 0 can't be a deal's id.
    EXPECT_EQ(max_id, 0);

    common::Deal a{}, b{};
    a[0] = 1;
    b[0] = 2;
    DealRow row;
    EXPECT_EQ(rows_->FindDeal(board, a, &row), StoreStatus::kNotFound);
    // The first play stores the deal, and its player by name.
    DealRow counters;
    // Only the counters are set here. The checks below expect the deal, the board, the first and
    // best player and the first time to come from the write itself.
    counters.plays = 1;
    counters.total_ms = 4000;
    counters.best_ms = 4000;
    counters.last_ms = 100;
    DealPlayWrite first{board, a, {0, "ann", 100}, 4000, 100, std::nullopt, counters};
    ASSERT_EQ(rows_->CommitDealPlay(first), StoreStatus::kOk);
    // This is a conflict and not a duplicate: the write claims that the deal is new, and that no
    // longer holds.
    EXPECT_EQ(rows_->CommitDealPlay(first), StoreStatus::kConflict) << "stored meanwhile";
    ASSERT_EQ(rows_->CommitDealPlay({other, b, {bob, "", 0}, 9000, 150, std::nullopt, counters}),
              StoreStatus::kOk);
    int64_t ann = 0;
    ASSERT_EQ(rows_->FindPlayer("ann", &ann), StoreStatus::kOk);
    ASSERT_EQ(rows_->FindDeal(board, a, &row), StoreStatus::kOk);
    EXPECT_EQ(row.deal, a);
    EXPECT_EQ(row.board, board);
    EXPECT_EQ(row.first_player, ann);
    EXPECT_EQ(row.best_player, ann);
    EXPECT_EQ(row.first_ms, 100);
    EXPECT_EQ(row.plays, 1);

    // Starts from the stored row and adds a play of 5000: the total goes from 4000 to 9000.
    // best_ms stays 4000, as the new play is slower, so Ann must remain the best player.
    counters = row;
    counters.plays = 2;
    counters.total_ms = 9000;
    counters.last_ms = 300;
    // The int64_t{1} is the play count as read; after this write the stored count is 2.
    const DealPlayWrite play{board, a, {bob, "", 0}, 5000, 300, int64_t{1}, counters};
    ASSERT_EQ(rows_->CommitDealPlay(play), StoreStatus::kOk);
    // The same play sent again is reported as a duplicate, although its expected count of 1 is out
    // of date by now. A caller that retries can thus tell "already counted" from a lost race.
    EXPECT_EQ(rows_->CommitDealPlay(play), StoreStatus::kDuplicate);
    DealPlayWrite stale = play;
    // Another score makes it a different play, so the outdated count now leads to a conflict.
    stale.score = 6000;
    EXPECT_EQ(rows_->CommitDealPlay(stale), StoreStatus::kConflict);

    DealRow read;
    // DealFrom gives the board's first deal whose id is at least the one passed. Two plays and a
    // total of 9000 also show that neither refused write was counted.
    ASSERT_EQ(rows_->DealFrom(board, 1, &read), StoreStatus::kOk);
    EXPECT_EQ(read.id, row.id);
    EXPECT_EQ(read.plays, 2);
    EXPECT_EQ(read.total_ms, 9000);
    EXPECT_EQ(read.best_ms, 4000);
    EXPECT_EQ(read.best_player, ann);
    EXPECT_EQ(read.last_ms, 300);
    EXPECT_EQ(read.first_ms, 100);
    DealRow in_other;
    ASSERT_EQ(rows_->FindDeal(other, b, &in_other), StoreStatus::kOk);
    EXPECT_EQ(rows_->DealFrom(board, in_other.id + 1, &read), StoreStatus::kNotFound);
    // Starting at 1 has to skip the first deal, which belongs to the other board, and land on this
    // board's own.
    ASSERT_EQ(rows_->DealFrom(other, 1, &read), StoreStatus::kOk);
    EXPECT_EQ(read.id, in_other.id);
    // Deal ids are shared by all boards: one deal on each gives a highest id of 2, while
    // CountDeals below counts one board alone.
    ASSERT_EQ(rows_->MaxDealId(&max_id), StoreStatus::kOk);
    EXPECT_EQ(max_id, 2);
    int64_t count = 0;
    ASSERT_EQ(rows_->CountDeals(board, &count), StoreStatus::kOk);
    EXPECT_EQ(count, 1);
}

// A DealStanding holds first the number of other players who played the deal, then how many of
// them have a best time strictly slower than the given score.
TEST_P(ScoreRowsContract, APlayStandsAmongTheDealsOtherPlayersByTheirBestTimes) {
    int64_t board = 0;
    ASSERT_EQ(rows_->EnsureBoard("deals", true, &board), StoreStatus::kOk);
    common::Deal a{}, b{};
    a[0] = 1;
    b[0] = 2;
    int64_t plays = 0;
    // Plays as a real writer would: read the row, raise its count by one, and commit with the
    // count that was read, or with none if the deal is new.
    auto play = [&](const common::Deal& deal, const std::string& name, int64_t ms) {
        DealRow row;
        const bool stored = rows_->FindDeal(board, deal, &row) == StoreStatus::kOk;
        DealRow after = row;
        after.plays = row.plays + 1;
        after.best_ms = ms;
        // The running number serves as the time of the play, so no two plays share one.
        ++plays;
        const DealPlayWrite write{
            board, deal,  {0, name, plays},
            ms,    plays, stored ? std::optional<int64_t>(row.plays) : std::nullopt,
            after};
        // A failed ASSERT leaves only this lambda; the test itself goes on with the next play.
        ASSERT_EQ(rows_->CommitDealPlay(write), StoreStatus::kOk) << name << " " << ms;
    };
    // Best times on deal a end up as Ann 4000, Bob 3000 and Cid 7000. Ann's later 9000 must not
    // replace her 4000. Dan plays only deal b, so he doesn't count among the players of a.
    play(a, "ann", 4000);
    play(a, "bob", 5000);
    play(a, "bob", 3000);
    play(a, "cid", 7000);
    play(a, "ann", 9000);
    play(b, "dan", 100);
    int64_t ann = 0, dan = 0;
    ASSERT_EQ(rows_->FindPlayer("ann", &ann), StoreStatus::kOk);
    ASSERT_EQ(rows_->FindPlayer("dan", &dan), StoreStatus::kOk);
    DealRow deal_a;
    ASSERT_EQ(rows_->FindDeal(board, a, &deal_a), StoreStatus::kOk);
    struct Case {
        int64_t deal, player, score;
        DealStanding expected;
    } cases[] = {
        // Ann herself is left out; Bob counts by his best, 3000.
        {deal_a.id, ann, 4000, {2, 1}},
        {deal_a.id, ann, 2000, {2, 2}},
        // A time equal to another's best is not faster than it.
        {deal_a.id, dan, 3000, {3, 2}},
        {deal_a.id, 0, 10000, {3, 0}},
        {deal_a.id + 1000, ann, 1, {0, 0}},
    };
    // For Ann at 4000 the others are Bob and Cid, and only Cid's 7000 is slower, hence {2, 1}.
    // Player 0 matches nobody, so all three count.
    for (const Case& c : cases) {
        // Starts at -1 so that the {0, 0} expected for an unknown deal has to be written by the
        // store. Such a deal is reported with kOk, not kNotFound.
        DealStanding standing{-1, -1};
        ASSERT_EQ(rows_->CompareDealPlay(c.deal, c.player, c.score, &standing), StoreStatus::kOk);
        EXPECT_EQ(standing, c.expected) << c.player << " " << c.score;
    }
}

TEST_P(ScoreRowsContract, AGuestNameIsReservedOnce) {
    bool reserved = false;
    ASSERT_EQ(rows_->InsertGuest("Guest1", "android", "pellumo", 1, &reserved), StoreStatus::kOk);
    EXPECT_TRUE(reserved);
    // A taken name is a normal answer: the status stays kOk and the flag turns false. The other
    // platform makes no difference, since the name alone is reserved.
    ASSERT_EQ(rows_->InsertGuest("Guest1", "ios", "pellumo", 2, &reserved), StoreStatus::kOk);
    EXPECT_FALSE(reserved);
}

// Two boards, one of each order, with ties broken by seq and then player.
TEST_P(ScoreRowsContract, AMoveRecordIsKeptPerBoardAndPlayerAndReplacedWhole) {
    RecordRow row;
    EXPECT_EQ(rows_->GetRecord(1, 2, &row), StoreStatus::kNotFound);
    // Bytes of every value, a zero among them, as a record holds them.
    std::string bytes(300, '\0');
    // The index wraps at 256, so the bytes run from 0 to 255 and then from 0 to 43. A store that
    // treated the record as a C string would cut it at the first byte.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    ASSERT_EQ(rows_->PutRecord({1, 2, 90000, 5, bytes}), StoreStatus::kOk);
    ASSERT_EQ(rows_->PutRecord({1, 3, 80000, 6, "other"}), StoreStatus::kOk);
    ASSERT_EQ(rows_->GetRecord(1, 2, &row), StoreStatus::kOk);
    EXPECT_EQ(row.score, 90000);
    EXPECT_EQ(row.at_ms, 5);
    EXPECT_EQ(row.record, bytes);
    // The same board and player again: score, time and bytes are all replaced, and no second row
    // is kept.
    ASSERT_EQ(rows_->PutRecord({1, 2, 70000, 7, "faster"}), StoreStatus::kOk);
    ASSERT_EQ(rows_->GetRecord(1, 2, &row), StoreStatus::kOk);
    EXPECT_EQ(row.score, 70000);
    EXPECT_EQ(row.record, "faster");
    // The same player on another board has no record; the key is the pair of both.
    EXPECT_EQ(rows_->GetRecord(2, 2, &row), StoreStatus::kNotFound);
}

// The direction applies to the score alone. Among equal scores the lower seq comes first, then the
// lower player id, whichever way the scores run.
TEST_P(RankStoreContract, OrdersByScoreThenSeqThenPlayer) {
    for (bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "lower is better" : "higher is better");
        // The direction is part of the set's identity. The second round runs on the same store and
        // expects its set to be absent, though the first round built one with the same board and
        // bucket.
        const RankSetId set{7, Period::kWeekly, 3 * kDay, lower};
        EXPECT_EQ(store_->Present(set), StoreStatus::kNotPresent);
        EXPECT_EQ(store_->Put(set, {1, 10, 1}), StoreStatus::kNotPresent);
        EXPECT_EQ(store_->Present(set), StoreStatus::kNotPresent) << "a Put builds no set";
        ASSERT_EQ(
            store_->Rebuild(set, {{1, 20, 5}, {2, 10, 9}, {3, 20, 4}, {4, 30, 1}, {5, 20, 4}}),
            StoreStatus::kOk);
        ASSERT_EQ(store_->Present(set), StoreStatus::kOk);
        // Players 1, 3 and 5 tie at 20. Seq 4 puts 3 and 5 before 1, which has seq 5, and the id
        // puts 3 before 5. Only players 2 and 4, with 10 and 30, change ends between the two
        // orders.
        const std::vector<int64_t> order =
            lower ? std::vector<int64_t>{2, 3, 5, 1, 4} : std::vector<int64_t>{4, 3, 5, 1, 2};
        std::vector<RankMember> slice;
        ASSERT_EQ(store_->Slice(set, 0, 10, &slice), StoreStatus::kOk);
        ASSERT_EQ(slice.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(slice[i].player, order[i]) << i;
            RankMember member;
            int64_t position = -1;
            // Positions count from zero, so Find must agree with the index of the same member in
            // the slice.
            ASSERT_EQ(store_->Find(set, order[i], &member, &position), StoreStatus::kOk);
            EXPECT_EQ(position, int64_t(i));
            EXPECT_EQ(member, slice[i]);
        }
        // A slice that reaches past the end is cut short: from position 3 of five members, two are
        // left.
        ASSERT_EQ(store_->Slice(set, 3, 10, &slice), StoreStatus::kOk);
        ASSERT_EQ(slice.size(), 2u);
        EXPECT_EQ(slice[0].player, order[3]);
        // Starting right at the end gives an empty slice and kOk, not an error.
        ASSERT_EQ(store_->Slice(set, 5, 10, &slice), StoreStatus::kOk);
        EXPECT_TRUE(slice.empty());
        int64_t count = 0;
        ASSERT_EQ(store_->Count(set, &count), StoreStatus::kOk);
        EXPECT_EQ(count, 5);
        // For a player who isn't in the set, Find has to cope with null outputs.
        EXPECT_EQ(store_->Find(set, 99, nullptr, nullptr), StoreStatus::kNotFound);
    }
}

TEST_P(RankStoreContract, APutNeverUndoesANewerOne) {
    const RankSetId set{1, Period::kAllTime, 0, true};
    ASSERT_EQ(store_->Rebuild(set, {{1, 50, 10}, {2, 60, 11}}), StoreStatus::kOk);
    // The higher seq wins even though 70 is worse than 50 in a set where lower is better. The
    // store keeps the newest score, not the best one.
    ASSERT_EQ(store_->Put(set, {1, 70, 20, 777}), StoreStatus::kOk);
    // The late write is dropped, yet it answers kOk: to the caller, being overtaken is no failure.
    ASSERT_EQ(store_->Put(set, {1, 40, 15}), StoreStatus::kOk);  // late: older than 20
    ASSERT_EQ(store_->Put(set, {3, 55, 21}), StoreStatus::kOk);
    std::vector<RankMember> slice;
    ASSERT_EQ(store_->Slice(set, 0, 10, &slice), StoreStatus::kOk);
    EXPECT_EQ(slice, (std::vector<RankMember>{{3, 55, 21}, {2, 60, 11}, {1, 70, 20, 777}}));

    ASSERT_EQ(store_->Remove(set, 2), StoreStatus::kOk);
    EXPECT_EQ(store_->Remove(set, 2), StoreStatus::kNotFound);
    RankPage page;
    // Asks for player 1 and a page from position 1. Without player 2 the order is 3 (55), then 1
    // (70), so the page holds just player 1, at position 1 of 2.
    ASSERT_EQ(store_->Read(set, {1, 1, 5}, &page), StoreStatus::kOk);
    EXPECT_EQ(page.total, 2);
    EXPECT_EQ(page.player_position, 1);
    EXPECT_EQ(page.player_member, (RankMember{1, 70, 20, 777}));
    EXPECT_EQ(page.members, (std::vector<RankMember>{{1, 70, 20, 777}}));
    // Player 2 was removed, which Read reports as position -1 with kOk. A page of size 0 has no
    // members.
    ASSERT_EQ(store_->Read(set, {2, 0, 0}, &page), StoreStatus::kOk);
    EXPECT_EQ(page.player_position, -1);
    EXPECT_TRUE(page.members.empty());

    // Rebuild replaces the whole set; Drop forgets it.
    ASSERT_EQ(store_->Rebuild(set, {{9, 1, 1}}), StoreStatus::kOk);
    ASSERT_EQ(store_->Slice(set, 0, 10, &slice), StoreStatus::kOk);
    EXPECT_EQ(slice, (std::vector<RankMember>{{9, 1, 1}}));
    ASSERT_EQ(store_->Drop(set), StoreStatus::kOk);
    EXPECT_EQ(store_->Present(set), StoreStatus::kNotPresent);
    EXPECT_EQ(store_->Read(set, {}, &page), StoreStatus::kNotPresent);
    // An empty set can be present.
    ASSERT_EQ(store_->Rebuild(set, {}), StoreStatus::kOk);
    EXPECT_EQ(store_->Present(set), StoreStatus::kOk);
}

// The answers come one for each put, in the same order. The missing set in third place must
// neither be built nor stop the put after it. That last put has seq 11 against the stored 12, so
// player 1 keeps 40 and the answer is still kOk.
TEST_P(RankStoreContract, PutAllIsAPutForEachInTurn) {
    const RankSetId built{1, Period::kAllTime, 0, true};
    const RankSetId missing{1, Period::kDaily, 5 * kDay, true};
    ASSERT_EQ(store_->Rebuild(built, {{1, 50, 10}}), StoreStatus::kOk);
    const std::vector<StoreStatus> statuses = store_->PutAll({{built, {1, 40, 12}},
                                                              {built, {2, 45, 13}},
                                                              {missing, {1, 40, 12}},
                                                              {built, {1, 30, 11}}});  // late
    EXPECT_EQ(statuses, (std::vector<StoreStatus>{StoreStatus::kOk, StoreStatus::kOk,
                                                  StoreStatus::kNotPresent, StoreStatus::kOk}));
    std::vector<RankMember> slice;
    ASSERT_EQ(store_->Slice(built, 0, 10, &slice), StoreStatus::kOk);
    EXPECT_EQ(slice, (std::vector<RankMember>{{1, 40, 12}, {2, 45, 13}}));
    EXPECT_EQ(store_->Present(missing), StoreStatus::kNotPresent);
    EXPECT_TRUE(store_->PutAll({}).empty());
}

// Statuses and members each have one slot for every set asked for, found or not, so index i
// belongs to set i. A set that is named twice is answered twice. When the status isn't kOk, the
// contract says nothing about the member in that slot.
TEST_P(RankStoreContract, FindAllIsAFindInEachSet) {
    const RankSetId held{1, Period::kAllTime, 0, false};
    const RankSetId without{1, Period::kWeekly, 3 * kDay, false};
    const RankSetId missing{1, Period::kDaily, 5 * kDay, false};
    ASSERT_EQ(store_->Rebuild(held, {{1, 50, 10, 700}, {2, 60, 11, 800}}), StoreStatus::kOk);
    ASSERT_EQ(store_->Rebuild(without, {{2, 60, 11, 800}}), StoreStatus::kOk);
    std::vector<RankMember> members;
    const std::vector<StoreStatus> statuses =
        store_->FindAll({held, without, missing, held}, 1, &members);
    EXPECT_EQ(statuses, (std::vector<StoreStatus>{StoreStatus::kOk, StoreStatus::kNotFound,
                                                  StoreStatus::kNotPresent, StoreStatus::kOk}));
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0], (RankMember{1, 50, 10, 700}));
    EXPECT_EQ(members[3], members[0]);
    EXPECT_TRUE(store_->FindAll({}, 1, &members).empty());
}

// The process id in the name keeps test runs that go on at the same time out of each other's file.
std::filesystem::path SqliteContractFile() {
    return std::filesystem::temp_directory_path() /
           ("pellumo-rows-contract-" + std::to_string(::getpid()) + ".db");
}

// In write-ahead mode SQLite keeps a -wal and a -shm file beside the database, and they have to go
// with it. Removing a file that doesn't exist is no error, so this can run at any time the store
// is closed.
void RemoveSqliteRows() {
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(SqliteContractFile().string() + suffix);
}

// Clears the file first, so that each test starts empty even if an earlier run ended before its
// cleanup. If opening fails, the message is recorded here, and the null result then stops the test
// in SetUp.
std::unique_ptr<ScoreRows> OpenSqliteRows() {
    RemoveSqliteRows();
    std::string error;
    auto rows = SqliteScoreRows::Open({SqliteContractFile().string(), true}, &error);
    EXPECT_TRUE(rows) << error;
    return rows;
}

// RemoveSqliteRows is passed as the cleanup, which TearDown calls only after it has released the
// store, so the database is closed before its files go.
INSTANTIATE_TEST_SUITE_P(Sqlite, ScoreRowsContract,
                         ::testing::Values(ScoreRowsFactory{"sqlite", OpenSqliteRows,
                                                            RemoveSqliteRows}),
                         ContractName<ScoreRows>);
// No cleanup is needed, as the rows vanish with the object; TearDown skips the empty function.
INSTANTIATE_TEST_SUITE_P(Memory, ScoreRowsContract,
                         ::testing::Values(ScoreRowsFactory{
                             "memory", [] { return std::make_unique<MemoryScoreRows>(); }}),
                         ContractName<ScoreRows>);
INSTANTIATE_TEST_SUITE_P(Memory, RankStoreContract,
                         ::testing::Values(RankStoreFactory{
                             "memory", [] { return std::make_unique<MemoryRankStore>(); }}),
                         ContractName<RankStore>);

}  // namespace
}  // namespace pellumo::server
