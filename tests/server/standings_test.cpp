// SPDX-License-Identifier: Apache-2.0
// The score-centre rules on their own, over the in-memory rows and rank
// sets: how a submission merges, the periods and their pruning, ties, ranks
// and pages, a rank store that goes away, and two server processes writing
// the same player at once; then the deals' counters and guest names.

#include "server/scores/standings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "server/scores/deal_book.h"
#include "server/scores/guest_book.h"
#include "server/stores/memory/memory_rank_store.h"
#include "server/stores/memory/memory_score_rows.h"

namespace pellumo::server {
namespace {

constexpr int64_t kDay = 86'400'000;
// 2024-03-04 00:00:00 UTC, a Monday.
constexpr int64_t kMonday = 1'709'510'400'000;
const BoardSpec kBest{"best", true};
const BoardSpec kWins{"wins", false};

using Scores = PeriodScores;  // all time, week, day

TEST(MergeScores, FollowsTheRuleOfTheBoard) {
    const auto none = std::nullopt;
    struct Case {
        const char* what;
        MergeRule rule;
        bool lower;
        int64_t score;
        Scores old;
        Scores expected;
    };
    const MergeRule best = MergeRule::kBestResult;
    const MergeRule total = MergeRule::kRunningTotal;
    const Case cases[] = {
        {"first result", best, true, 50, {none, none, none}, {50, 50, 50}},
        {"better everywhere", best, true, 40, {50, 50, 50}, {40, 40, 40}},
        {"better than this week only", best, true, 40, {30, 50, none}, {none, 40, 40}},
        {"a tie keeps the first", best, true, 50, {50, 50, 50}, {none, none, none}},
        {"worse", best, true, 60, {50, 50, 50}, {none, none, none}},
        {"more is better", best, false, 60, {50, 70, none}, {60, none, 60}},
        {"less is worse there", best, false, 40, {50, 50, 50}, {none, none, none}},
        {"a first total", total, false, 3, {none, none, none}, {3, 3, 3}},
        {"the total grew", total, false, 15, {10, 4, none}, {15, 9, 5}},
        {"a stale total", total, false, 8, {10, 4, 1}, {none, none, none}},
        {"the same total again", total, false, 10, {10, 4, 1}, {none, none, none}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeScores(c.rule, c.lower, c.score, c.old), c.expected) << c.what;
    }
}

TEST(PruneCuts, KeepEightDaysAndFiveWeeksBeforeTheCurrentPeriod) {
    struct Case {
        int64_t now;
        int64_t daily;
        int64_t weekly;
    };
    const Case cases[] = {
        {kMonday, kMonday - 8 * kDay, kMonday - 35 * kDay},
        {kMonday - 1, kMonday - 9 * kDay, kMonday - 42 * kDay},  // Sunday, last ms
        {kMonday + 3 * kDay + 5, kMonday - 5 * kDay, kMonday - 35 * kDay},
    };
    for (const Case& c : cases) {
        const PruneCuts cuts = Standings::CutsAt(c.now);
        EXPECT_EQ(cuts.daily, c.daily) << c.now;
        EXPECT_EQ(cuts.weekly, c.weekly) << c.now;
    }
}

// A rank store that can go down, and can say it is shared between processes.
class SwitchableRankStore final : public RankStore {
  public:
    explicit SwitchableRankStore(bool shared) : shared_(shared) {}
    std::atomic<bool> down{false};
    std::atomic<int> puts_stored{0};
    // With hold_rebuilds, the next Rebuild says so on `rebuilding` and waits
    // for `release_rebuild`.
    std::atomic<bool> hold_rebuilds{false};
    std::promise<void> rebuilding, release_rebuild;

    bool Shared() const override { return shared_; }
    StoreStatus Present(const RankSetId& s) override { return Up() ? store_.Present(s) : kDown; }
    StoreStatus Put(const RankSetId& s, const RankMember& m) override {
        const StoreStatus status = Up() ? store_.Put(s, m) : kDown;
        if (status == StoreStatus::kOk) ++puts_stored;
        return status;
    }
    StoreStatus Remove(const RankSetId& s, int64_t p) override {
        return Up() ? store_.Remove(s, p) : kDown;
    }
    StoreStatus Find(const RankSetId& s, int64_t p, RankMember* m, int64_t* pos) override {
        return Up() ? store_.Find(s, p, m, pos) : kDown;
    }
    StoreStatus Slice(const RankSetId& s, int64_t o, int64_t c,
                      std::vector<RankMember>* m) override {
        return Up() ? store_.Slice(s, o, c, m) : kDown;
    }
    StoreStatus Count(const RankSetId& s, int64_t* c) override {
        return Up() ? store_.Count(s, c) : kDown;
    }
    StoreStatus Rebuild(const RankSetId& s, std::vector<RankMember> m) override {
        if (hold_rebuilds.exchange(false)) {
            rebuilding.set_value();
            release_rebuild.get_future().wait();
        }
        return Up() ? store_.Rebuild(s, std::move(m)) : kDown;
    }
    StoreStatus Drop(const RankSetId& s) override { return Up() ? store_.Drop(s) : kDown; }

  private:
    static constexpr StoreStatus kDown = StoreStatus::kError;
    bool Up() const { return !down; }
    bool shared_;
    MemoryRankStore store_;
};

// One server process: its own names and rules over shared stores.
struct Process {
    Process(ScoreRows& rows, RankStore& ranks) : names(rows), standings(rows, ranks, names) {}
    ScoreNames names;
    Standings standings;
};

class StandingsTest : public ::testing::Test {
  protected:
    StoreStatus Submit(const BoardSpec& board, const std::string& player, int64_t score,
                       int64_t now, Standings* via = nullptr) {
        const MergeRule rule =
            board.lower_is_better ? MergeRule::kBestResult : MergeRule::kRunningTotal;
        return (via ? *via : one_.standings).Submit({board, player, score, rule, now});
    }
    // (name, score) of the whole list, in order.
    std::vector<std::pair<std::string, int64_t>> List(const BoardSpec& board, Period period,
                                                      int64_t now, Standings* via = nullptr) {
        auto page = (via ? *via : one_.standings).Page({board, period, now, "", 0, 1000});
        EXPECT_TRUE(page);
        std::vector<std::pair<std::string, int64_t>> out;
        if (!page) return out;
        EXPECT_EQ(page->total, int64_t(page->rows.size()));
        for (const auto& row : page->rows) out.emplace_back(row.player, row.score);
        return out;
    }
    size_t EntriesOf(Period period) {
        size_t n = 0;
        for (const auto& [key, entry] : rows_.AllEntries()) n += key.first.period == period;
        return n;
    }

    MemoryScoreRows rows_;
    SwitchableRankStore ranks_{false};
    Process one_{rows_, ranks_};
};

using Rows = std::vector<std::pair<std::string, int64_t>>;

TEST_F(StandingsTest, TiesRankByArrivalAndPagesSliceTheList) {
    for (const char* name : {"d", "b", "a", "c", "e"})
        ASSERT_EQ(Submit(kBest, name, 100, kMonday), StoreStatus::kOk);
    ASSERT_EQ(Submit(kBest, "f", 90, kMonday), StoreStatus::kOk);
    ASSERT_EQ(Submit(kBest, "b", 100, kMonday + 1), StoreStatus::kOk);  // a tie moves nobody
    const Rows all{{"f", 90}, {"d", 100}, {"b", 100}, {"a", 100}, {"c", 100}, {"e", 100}};
    EXPECT_EQ(List(kBest, Period::kAllTime, kMonday), all);

    struct Case {
        int64_t offset, limit;
        std::vector<int64_t> ranks;
    };
    for (const Case& c : {Case{0, 2, {1, 2}}, Case{4, 10, {5, 6}}, Case{6, 10, {}},
                          Case{100, 10, {}}, Case{1, 0, {}}}) {
        auto page = one_.standings.Page({kBest, Period::kAllTime, kMonday, "a", c.offset, c.limit});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->total, 6);
        EXPECT_EQ(page->player_rank, 4);
        EXPECT_EQ(page->player_score, 100);
        std::vector<int64_t> ranks;
        for (const auto& row : page->rows) {
            ranks.push_back(row.rank);
            EXPECT_EQ(row.player, all[size_t(row.rank - 1)].first);
            EXPECT_EQ(row.achieved_ms, kMonday);
        }
        EXPECT_EQ(ranks, c.ranks) << c.offset << "+" << c.limit;
    }
    auto nobody = one_.standings.Standing({kBest, Period::kAllTime, kMonday, "zed", 0, 0});
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->player_rank, 0);
    EXPECT_EQ(nobody->total, 6);
    auto unknown_board = one_.standings.Page({{"never", true}, Period::kDaily, kMonday, "a", 0, 9});
    ASSERT_TRUE(unknown_board);
    EXPECT_EQ(unknown_board->total, 0);
    EXPECT_EQ(one_.standings.ResultCount(kBest), 7);
}

TEST_F(StandingsTest, PeriodsStartAtMidnightAndMondayUtc) {
    const int64_t sunday_last = kMonday - 1;
    ASSERT_EQ(Submit(kBest, "a", 50, sunday_last), StoreStatus::kOk);
    ASSERT_EQ(Submit(kBest, "b", 60, kMonday), StoreStatus::kOk);
    ASSERT_EQ(Submit(kWins, "a", 5, sunday_last), StoreStatus::kOk);
    ASSERT_EQ(Submit(kWins, "a", 7, kMonday), StoreStatus::kOk);
    EXPECT_EQ(List(kBest, Period::kDaily, sunday_last), (Rows{{"a", 50}}));
    EXPECT_EQ(List(kBest, Period::kDaily, kMonday), (Rows{{"b", 60}}));
    EXPECT_EQ(List(kBest, Period::kWeekly, kMonday + 6 * kDay), (Rows{{"b", 60}}));
    EXPECT_EQ(List(kBest, Period::kAllTime, kMonday), (Rows{{"a", 50}, {"b", 60}}));
    // The week's running total holds what the total grew by within the week.
    EXPECT_EQ(List(kWins, Period::kWeekly, sunday_last), (Rows{{"a", 5}}));
    EXPECT_EQ(List(kWins, Period::kWeekly, kMonday), (Rows{{"a", 2}}));
    EXPECT_EQ(List(kWins, Period::kAllTime, kMonday), (Rows{{"a", 7}}));
}

TEST_F(StandingsTest, OldDaysAndWeeksArePrunedAndAllTimeIsKept) {
    ASSERT_EQ(Submit(kBest, "a", 50, kMonday), StoreStatus::kOk);
    EXPECT_EQ(List(kBest, Period::kDaily, kMonday), (Rows{{"a", 50}}));
    struct Case {
        int64_t days_later;
        size_t daily, weekly;  // entries kept
    };
    // Each later submission is by another player on a day of its own, so it
    // adds one daily and (in a new week) one weekly entry.
    // Day 8 keeps the first day, day 9 drops it; the first week goes on day 42.
    for (const Case& c : {Case{8, 2, 2}, Case{9, 2, 3}, Case{35, 1, 4}, Case{42, 2, 4}}) {
        SCOPED_TRACE(c.days_later);
        ASSERT_EQ(
            Submit(kBest, "p" + std::to_string(c.days_later), 60, kMonday + c.days_later * kDay),
            StoreStatus::kOk);
        EXPECT_EQ(EntriesOf(Period::kDaily), c.daily);
        EXPECT_EQ(EntriesOf(Period::kWeekly), c.weekly);
    }
    EXPECT_EQ(EntriesOf(Period::kAllTime), 5u);
    EXPECT_EQ(one_.standings.ResultCount(kBest), 5);
    // The pruned day reads as empty, not as its old copy.
    EXPECT_EQ(List(kBest, Period::kDaily, kMonday), Rows{});
}

TEST_F(StandingsTest, ScoresAreKeptWhileTheRankStoreIsDownAndListedWholeOnceItIsBack) {
    ASSERT_EQ(Submit(kBest, "a", 50, kMonday), StoreStatus::kOk);
    EXPECT_EQ(List(kBest, Period::kAllTime, kMonday), (Rows{{"a", 50}}));
    ranks_.down = true;
    ASSERT_EQ(Submit(kBest, "b", 40, kMonday), StoreStatus::kOk);
    ASSERT_EQ(Submit(kBest, "a", 30, kMonday), StoreStatus::kOk);
    EXPECT_FALSE(one_.standings.Page({kBest, Period::kAllTime, kMonday, "a", 0, 10}));
    ranks_.down = false;
    EXPECT_EQ(List(kBest, Period::kAllTime, kMonday), (Rows{{"a", 30}, {"b", 40}}));
    EXPECT_EQ(List(kBest, Period::kDaily, kMonday), (Rows{{"a", 30}, {"b", 40}}));
}

// A set of a million rows takes seconds to build: submissions go on
// meanwhile, and what they commit is in the set once it is built.
TEST_F(StandingsTest, SubmissionsGoOnWhileASetIsBuiltAndEndUpInIt) {
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(Submit(kBest, name, 50, kMonday), StoreStatus::kOk);
    Rows expected{{"a", 50}, {"b", 50}, {"c", 50}};
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared sets" : "sets in memory");
        // A process started on rows others wrote: none of its sets is built.
        SwitchableRankStore ranks(shared);
        Process late(rows_, ranks);
        ranks.hold_rebuilds = true;
        auto reader = std::async(std::launch::async, [&] {
            return List(kBest, Period::kAllTime, kMonday, &late.standings);
        });
        ranks.rebuilding.get_future().wait();
        const std::string name = shared ? "second" : "first";
        const int64_t score = shared ? 9 : 10;
        auto writer = std::async(std::launch::async, [&] {
            return Submit(kBest, name, score, kMonday, &late.standings);
        });
        const bool answered =
            writer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        ranks.release_rebuild.set_value();
        ASSERT_TRUE(answered) << "the submission waited for the build";
        EXPECT_EQ(writer.get(), StoreStatus::kOk);
        expected.insert(expected.begin(), {name, score});
        EXPECT_EQ(reader.get(), expected);
        EXPECT_EQ(List(kBest, Period::kAllTime, kMonday, &late.standings), expected);
        EXPECT_EQ(List(kBest, Period::kDaily, kMonday, &late.standings), expected);
    }
}

// Sets shared with other processes are not built ahead of a write (that
// would cost a trip to the store each time), but a write that finds its set
// missing builds it, so the writes after it reach the set.
TEST_F(StandingsTest, TheFirstWriteToAMissingSharedSetBuildsIt) {
    SwitchableRankStore shared(true);
    Process process(rows_, shared);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(Submit(kBest, "p" + std::to_string(i), 100 + i, kMonday, &process.standings),
                  StoreStatus::kOk);
    // Three sets (all time, week, day): the first write builds them, each
    // later one puts into all three.
    EXPECT_EQ(shared.puts_stored, 19 * 3);
}

TEST_F(StandingsTest, AFailingRowStoreFailsTheSubmissionAndChangesNothing) {
    ASSERT_EQ(Submit(kBest, "a", 50, kMonday), StoreStatus::kOk);
    EXPECT_EQ(List(kBest, Period::kAllTime, kMonday), (Rows{{"a", 50}}));
    rows_.SetFailing(true);
    EXPECT_EQ(Submit(kBest, "a", 40, kMonday), StoreStatus::kError);
    EXPECT_EQ(Submit(kBest, "new", 40, kMonday), StoreStatus::kError);
    rows_.SetFailing(false);
    EXPECT_EQ(List(kBest, Period::kAllTime, kMonday), (Rows{{"a", 50}}));
    EXPECT_EQ(one_.standings.Submit({kBest, "x", 5, MergeRule::kRunningTotal, kMonday}),
              StoreStatus::kRefused);
}

// Another process writes the same entry between this one's read and its
// write: the write is refused, read again and merged again.
TEST_F(StandingsTest, AWriteAfterSomeoneElsesMergesAgain) {
    SwitchableRankStore shared(true);
    Process first(rows_, shared);
    Process second(rows_, shared);
    const int64_t last_week = kMonday - 7 * kDay;
    struct Case {
        const BoardSpec& board;
        int64_t before, theirs, mine;
        int64_t all_time, week;
    };
    const Case cases[] = {
        // Mine beat what I read, not what they wrote meanwhile.
        {kBest, 50, 30, 40, 30, 30},
        // My total grew past theirs: the week holds what it grew this week.
        {kWins, 10, 13, 15, 15, 5},
        // Theirs was the larger total: mine is stale by the time it lands.
        {kWins, 10, 15, 13, 15, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string player = "a" + std::to_string(n++);
        SCOPED_TRACE(player);
        ASSERT_EQ(Submit(c.board, player, c.before, last_week, &first.standings), StoreStatus::kOk);
        // Both have the entry in their rank sets before the race.
        ASSERT_TRUE(first.standings.Page({c.board, Period::kAllTime, kMonday, player, 0, 1}));
        rows_.BeforeNextCommit([&] {
            ASSERT_EQ(Submit(c.board, player, c.theirs, kMonday, &second.standings),
                      StoreStatus::kOk);
        });
        ASSERT_EQ(Submit(c.board, player, c.mine, kMonday, &first.standings), StoreStatus::kOk);
        for (Process* p : {&first, &second}) {
            for (auto [period, expected] :
                 {std::pair{Period::kAllTime, c.all_time}, {Period::kWeekly, c.week}}) {
                auto own = p->standings.Standing({c.board, period, kMonday, player, 0, 0});
                ASSERT_TRUE(own);
                EXPECT_EQ(own->player_score, expected) << int(period);
            }
        }
    }
}

// A submission reads the player's entries from shared sets, which can lag the
// rows: another process's put failed (or it died before it put). The write
// from what the sets held is refused and merged again from the rows.
TEST_F(StandingsTest, SharedSetsBehindTheRowsStillMergeByTheRows) {
    SwitchableRankStore shared(true);
    Process first(rows_, shared);
    Process second(rows_, shared);
    struct Case {
        const BoardSpec& board;
        int64_t before, unput, mine;
        int64_t all_time;
    };
    const Case cases[] = {
        // Mine beats what the sets hold, not the unput one.
        {kBest, 50, 30, 40, 30},
        // Mine beats both.
        {kBest, 50, 30, 20, 20},
        // My total is past the sets' but short of the rows'.
        {kWins, 10, 15, 13, 15},
        {kWins, 10, 15, 17, 17},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string player = "b" + std::to_string(n++);
        SCOPED_TRACE(player);
        ASSERT_EQ(Submit(c.board, player, c.before, kMonday, &first.standings), StoreStatus::kOk);
        shared.down = true;
        ASSERT_EQ(Submit(c.board, player, c.unput, kMonday, &second.standings), StoreStatus::kOk);
        shared.down = false;
        auto lagging = first.standings.Standing({c.board, Period::kAllTime, kMonday, player, 0, 0});
        ASSERT_TRUE(lagging);
        ASSERT_EQ(lagging->player_score, c.before) << "the sets hold the older entry";
        ASSERT_EQ(Submit(c.board, player, c.mine, kMonday, &first.standings), StoreStatus::kOk);
        const auto id = first.names.PlayerOrZero(player);
        ASSERT_TRUE(id);
        for (const auto& [key, entry] : rows_.AllEntries()) {
            if (key.first.period == Period::kAllTime && key.second == *id) {
                EXPECT_EQ(entry.score, c.all_time);
            }
        }
    }
}

// Two processes over the same rows and the same (shared) rank sets, each
// with threads submitting for the same players at once: every write that
// found the entry changed merges again, so running totals add up exactly and
// the best result is the best one sent.
TEST_F(StandingsTest, TwoProcessesWritingTheSamePlayersAgreeWithTheRules) {
    SwitchableRankStore shared(true);
    Process first(rows_, shared);
    Process second(rows_, shared);
    constexpr int kThreads = 8;
    constexpr int kEach = 300;
    std::atomic<int> failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            Standings& via = (t % 2 ? first : second).standings;
            for (int i = 0; i < kEach; ++i) {
                const int64_t total = int64_t(i) * kThreads + t + 1;  // grows, interleaved
                if (Submit(kWins, "everyone", total, kMonday, &via) != StoreStatus::kOk) ++failed;
                if (Submit(kBest, "p" + std::to_string(i % 5), 10'000 - total, kMonday, &via) !=
                    StoreStatus::kOk) {
                    ++failed;
                }
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failed, 0);
    const int64_t top = int64_t(kEach) * kThreads;
    for (Process* p : {&first, &second}) {
        for (Period period : kAllPeriods) {
            EXPECT_EQ(List(kWins, period, kMonday, &p->standings), (Rows{{"everyone", top}}));
        }
        const Rows best = List(kBest, Period::kAllTime, kMonday, &p->standings);
        ASSERT_EQ(best.size(), 5u);
        // The very best was sent last, by p4 (i = 299).
        EXPECT_EQ(best[0], (std::pair<std::string, int64_t>{"p4", 10'000 - top}));
        EXPECT_EQ(p->standings.ResultCount(kBest), kThreads * kEach);
    }
}

TEST(DealBook, CountsEachDistinctPlayOnceAndKeepsTheBestAndTheLatest) {
    MemoryScoreRows rows;
    ScoreNames names(rows);
    DealBook deals(rows, names);
    const BoardSpec board{"deals", true};
    common::Deal deal{};
    deal[3] = 7;
    struct Play {
        const char* player;
        int64_t score, now;
        int64_t plays, average, best;
        const char* best_player;
        int64_t last;
    };
    const Play plays[] = {
        {"ann", 5000, 100, 1, 5000, 5000, "ann", 100},
        {"bob", 4000, 50, 2, 4500, 4000, "bob", 100},   // an earlier clock: last stays
        {"bob", 4000, 300, 2, 4500, 4000, "bob", 100},  // the same play again
        {"cat", 4000, 400, 3, 4333, 4000, "bob", 400},  // a tie keeps the first best
        {"ann", 4001, 500, 4, 4250, 4000, "bob", 500},  // (17001 + 2) / 4
    };
    for (const Play& p : plays) {
        SCOPED_TRACE(std::string(p.player) + " " + std::to_string(p.score));
        ASSERT_EQ(deals.Submit({board, p.player, p.score, deal, p.now}), StoreStatus::kOk);
        const auto picked = deals.Pick(board, 12345);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->deal, deal);
        EXPECT_EQ(picked->plays, p.plays);
        EXPECT_EQ(picked->average_ms, p.average);
        EXPECT_EQ(picked->best_ms, p.best);
        EXPECT_EQ(picked->best_player, p.best_player);
        EXPECT_EQ(picked->first_player, "ann");
        EXPECT_EQ(picked->first_ms, 100);
        EXPECT_EQ(picked->last_ms, p.last);
    }
    EXPECT_EQ(deals.Count(board), 1);
    EXPECT_FALSE(deals.Pick({"other", true}, 1));
    rows.SetFailing(true);
    EXPECT_EQ(deals.Submit({board, "dan", 1000, deal, 600}), StoreStatus::kError);
    EXPECT_FALSE(deals.Pick(board, 1));
}

TEST(GuestBook, ANameIsGivenOnceAndNeverAPlayersName) {
    MemoryScoreRows rows;
    MemoryRankStore ranks;
    ScoreNames names(rows);
    Standings standings(rows, ranks, names);
    GuestBook guests(rows, names);
    ASSERT_EQ(standings.Submit({kBest, "guest42", 10, MergeRule::kBestResult, kMonday}),
              StoreStatus::kOk);
    EXPECT_EQ(guests.Reserve("guest42", "android", "app", kMonday), StoreStatus::kDuplicate);
    EXPECT_EQ(guests.Reserve("guest43", "android", "app", kMonday), StoreStatus::kOk);
    EXPECT_EQ(guests.Reserve("guest43", "ios", "app", kMonday), StoreStatus::kDuplicate);
    rows.SetFailing(true);
    EXPECT_EQ(guests.Reserve("guest44", "android", "app", kMonday), StoreStatus::kError);
}

}  // namespace
}  // namespace pellumo::server
