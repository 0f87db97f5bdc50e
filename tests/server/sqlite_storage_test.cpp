// SPDX-License-Identifier: Apache-2.0
// The SQLite storage on its own: standings against a simple model of the
// merge rules, and writes from many threads at once, committed in groups.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "server/base/periods.h"
#include "server/open_stores.h"
#include "server/stores/sqlite/sqlite_db.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// Milliseconds in a UTC day, the unit of every time stamp in these tests.
constexpr int64_t kDay = 86'400'000;
// 2024-03-04 00:00:00 UTC, a Monday.
constexpr int64_t kMonday = 1'709'510'400'000;
// The flag is lower_is_better. The tests send best results to the first board and running totals
// to the second, so both merge rules are covered.
const BoardSpec kBest{"Pellumo_TB_1", true};
const BoardSpec kWins{"Pellumo_TB_2", false};

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes running side by side out of each
        // other's files. Whatever an earlier run left under the same name is removed before the
        // first open, so each test starts with no database.
        dir_ = fs::temp_directory_path() /
               ("pellumo-storage-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Open();
    }
    void TearDown() override {
        // The storage goes first, so that the directory is not deleted under an open database.
        storage_.reset();
        fs::remove_all(dir_);
    }
    // Called by SetUp and again in the middle of tests as a restart. The old storage is destroyed
    // before the new one opens the same file, so what is read afterwards comes from the file and
    // not from the old object's memory.
    void Open() {
        storage_.reset();
        std::string error;
        storage_ = OpenSqliteScores({(dir_ / "scores.db").string(), true}, &error);
        ASSERT_TRUE(storage_) << error;
    }
    LeaderboardPage All(const BoardSpec& board, Period period, int64_t now,
                        const std::string& player = "") {
        // Offset 0 with a limit far above any list written here gives the whole list in one page.
        // A failed read is recorded as a test failure and comes back as an empty page, so callers
        // can go on without a null check.
        auto page = storage_->Scores().Page({board, period, now, player, 0, 1'000'000});
        EXPECT_TRUE(page);
        return page ? *page : LeaderboardPage{};
    }

    fs::path dir_;
    std::unique_ptr<ScoreCentre> storage_;
};

// What the lists must show: per period bucket and player, the entry the merge
// rules give, ordered by score, then by who reached it first.
class Model {
  public:
    struct Entry {
        int64_t score;
        int64_t stamp;  // when it reached that score, in submission order
        int64_t achieved_ms;
    };

    // Works through the periods in the order of kAllPeriods and needs all time to come first: only
    // that step sets the gain which the week and the day then add for a running total.
    void Submit(const ScoreSubmission& s) {
        const bool lower = s.board.lower_is_better;
        int64_t gain = 0;
        for (Period period : kAllPeriods) {
            // The start of the period is part of the key, so two submissions share a slot exactly
            // when they fall in the same day or week. Looking a slot up creates it, and a slot
            // left empty lists the same as a missing one.
            auto& slot = entries_[{s.board.name, int(period), PeriodStartMs(period, s.now_ms)}];
            auto it = slot.find(s.player);
            std::optional<int64_t> next;
            // Each period is judged by itself. With 3000 held on a lower-is-better board, 2000
            // replaces it and another 3000 does not, so a tie keeps the earlier entry and its
            // stamp.
            if (s.rule == MergeRule::kBestResult) {
                if (it == slot.end() ||
                    (lower ? s.score < it->second.score : s.score > it->second.score)) {
                    next = s.score;
                }
            } else if (period == Period::kAllTime) {
                const int64_t before = it == slot.end() ? 0 : it->second.score;
                // With 10 for all time, 4 in the week and nothing today, a total of 15 gives a
                // gain of 5: the entries become 15, 9 and 5. A stale 8 or a repeated 10 leaves the
                // gain at 0, and no period changes.
                if (s.score > before) {
                    gain = s.score - before;
                    next = s.score;
                }
            } else if (gain > 0) {
                next = (it == slot.end() ? 0 : it->second.score) + gain;
            }
            // Only a stored change takes a new stamp. A player who improves to a score others
            // already hold therefore ranks behind them, while one who sends the same score again
            // keeps their place.
            if (next) slot[s.player] = Entry{*next, ++stamp_, s.now_ms};
        }
    }

    // (name, score, achieved) in list order.
    std::vector<std::tuple<std::string, int64_t, int64_t>> List(const BoardSpec& board,
                                                                Period period, int64_t now) const {
        std::vector<std::pair<std::string, Entry>> rows;
        auto it = entries_.find({board.name, int(period), PeriodStartMs(period, now)});
        if (it != entries_.end()) rows.assign(it->second.begin(), it->second.end());
        std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            // Negating the score where more is better lets one ascending sort serve both boards: 7
            // and 5 become -7 and -5, so 7 comes first. Stamps are unique, so no two rows compare
            // equal and the order is fully determined.
            const int64_t oa = board.lower_is_better ? a.second.score : -a.second.score;
            const int64_t ob = board.lower_is_better ? b.second.score : -b.second.score;
            return std::tie(oa, a.second.stamp) < std::tie(ob, b.second.stamp);
        });
        std::vector<std::tuple<std::string, int64_t, int64_t>> out;
        for (const auto& [name, e] : rows) out.emplace_back(name, e.score, e.achieved_ms);
        return out;
    }

  private:
    // Keyed by board name, period and start of the period, then by player.
    std::map<std::tuple<std::string, int, int64_t>, std::map<std::string, Entry>> entries_;
    int64_t stamp_ = 0;
};

// Random submissions over the days around a week's cut, both merge rules,
// few distinct scores so that many entries tie; every list, every player's
// own rank, and the same again once the file is read afresh.
TEST_F(StorageTest, ListsAndRanksFollowAModelOfTheMergeRulesAcrossPeriodCuts) {
    // A fixed seed, so a failure comes back with the same submissions on the next run.
    std::mt19937_64 random(5);
    Model model;
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("player " + std::to_string(i));
    // Four days from here run Saturday to Tuesday, so the weekly cut falls between the second and
    // the third.
    const int64_t start = kMonday - 2 * kDay;  // Saturday
    std::vector<int64_t> days;
    // Goes through every day written so far, not just the latest, so a later write that disturbs
    // an earlier day or week shows up too.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const BoardSpec& board : {kBest, kWins}) {
            for (int64_t day : days) {
                for (Period period : kAllPeriods) {
                    SCOPED_TRACE(board.name + " day " + std::to_string((day - start) / kDay) +
                                 " period " + std::to_string(int(period)));
                    const int64_t now = day + kDay / 2;
                    const auto expected = model.List(board, period, now);
                    const LeaderboardPage page = All(board, period, now);
                    // The sizes are asserted before the loop, which indexes the page by the
                    // model's length.
                    ASSERT_EQ(page.total, int64_t(expected.size()));
                    ASSERT_EQ(page.rows.size(), expected.size());
                    for (size_t i = 0; i < expected.size(); ++i) {
                        EXPECT_EQ(page.rows[i].rank, int64_t(i) + 1);
                        EXPECT_EQ(std::tie(page.rows[i].player, page.rows[i].score,
                                           page.rows[i].achieved_ms),
                                  expected[i]);
                    }
                    // The rank from a single player's lookup must be the position the full list
                    // gave. Every seventh player is enough to reach from the top of the list
                    // towards its end.
                    for (size_t i = 0; i < expected.size(); i += 7) {
                        const std::string& who = std::get<0>(expected[i]);
                        auto own = storage_->Scores().Standing({board, period, now, who, 0, 0});
                        ASSERT_TRUE(own);
                        EXPECT_EQ(own->player_rank, int64_t(i) + 1) << who;
                        EXPECT_EQ(own->player_score, std::get<1>(expected[i])) << who;
                    }
                    // No generated name matches this one. An unknown player is a successful answer
                    // with rank 0 and score 0, not an error.
                    const auto nobody =
                        storage_->Scores().Standing({board, period, now, "nobody", 0, 0});
                    ASSERT_TRUE(nobody);
                    EXPECT_EQ(nobody->player_rank, 0);
                    EXPECT_EQ(nobody->player_score, 0);
                }
            }
        }
    };
    std::map<std::string, int64_t> totals;
    for (int d = 0; d < 4; ++d) {
        const int64_t day = start + d * kDay;
        days.push_back(day);
        for (int i = 0; i < 300; ++i) {
            // 300 steps of 288,000 ms: the last submission comes at 86,112,000 ms, still inside
            // its day.
            const int64_t now = day + int64_t(i) * (kDay / 300);
            const std::string& name = names[random() % names.size()];
            ScoreSubmission s;
            s.player = name;
            s.now_ms = now;
            if (random() % 2) {
                s.board = kBest;
                s.score = int64_t(1 + random() % 6) * 1000;
                s.rule = MergeRule::kBestResult;
            } else {
                // A running total that mostly grows, sometimes stale or repeated.
                s.board = kWins;
                // The kept total grows by 0 to 2, and the score sent is that total or one less.
                // From 4 with no growth it may send 3, which is stale if 4 was sent before. The
                // floor of 1 covers a player whose total is still 0.
                totals[name] += int64_t(random() % 3);
                s.score = std::max<int64_t>(1, totals[name] - int64_t(random() % 2));
                s.rule = MergeRule::kRunningTotal;
            }
            // A submission that improves nothing is still accepted. The model takes the same
            // submissions in the same order, since its stamps decide the ties.
            ASSERT_EQ(storage_->Scores().Submit(s), StoreStatus::kOk);
            model.Submit(s);
        }
        check("as written");
    }
    Open();
    check("read again from the file");
}

// Opens the file beside the storage to make chosen writes fail.
void AddFailingTrigger(const fs::path& db_path, int64_t failing_score) {
    std::string error;
    auto db = sqlite::Database::Open(db_path.string(), &error);
    ASSERT_TRUE(db) << error;
    // ABORT undoes the failing statement but leaves the transaction around it open, so other
    // writes in the same group can still be committed. The trigger is stored in the database file
    // and so also acts on the storage's own connection once it opens the file.
    const std::string sql = "CREATE TRIGGER fail_some BEFORE INSERT ON results WHEN NEW.score = " +
                            std::to_string(failing_score) +
                            " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_TRUE(db->Exec(sql.c_str())) << db->LastError();
}

// Released at once, so that they meet in the same transactions.
template <class Fn>
void AllAtOnce(int threads, Fn fn) {
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // The thread number is copied because the loop goes on changing it. Everything else is
        // shared by reference, so fn must stand being called from all threads at once.
        pool.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            fn(t);
        });
    }
    go = true;
    // Joining before the return keeps the caller's captured variables alive for the threads and
    // makes all their writes visible to the checks that follow.
    for (auto& thread : pool) thread.join();
}

TEST_F(StorageTest, HundredConcurrentSubmissionsAreAllCountedAndKept) {
    constexpr int kThreads = 100;
    constexpr int kEach = 3;
    std::atomic<int> accepted{0};
    AllAtOnce(kThreads, [&](int t) {
        for (int k = 0; k < kEach; ++k) {
            // Each round is one better than the last, and the players' ranges do not meet: p0
            // sends 5000 to 4998, p1 5010 to 5008. The final order is thus p0, p1 and so on,
            // however the threads interleave.
            ScoreSubmission mine{kBest, "p" + std::to_string(t), 5000 + t * 10 - k,
                                 MergeRule::kBestResult, kMonday + t};
            // Over all threads and rounds these totals are 1 to 300, each sent once. Many arrive
            // after a larger one and change nothing, yet they must still be answered with kOk.
            ScoreSubmission shared{kWins, "everyone", 1 + t * kEach + k, MergeRule::kRunningTotal,
                                   kMonday + t};
            if (storage_->Scores().Submit(mine) == StoreStatus::kOk) ++accepted;
            if (storage_->Scores().Submit(shared) == StoreStatus::kOk) ++accepted;
        }
    });
    EXPECT_EQ(accepted, kThreads * kEach * 2);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after reopening" : "as written");
        if (reopened) Open();
        // Results count submissions, not entries: 300 were sent to this board, while its list has
        // 100 players.
        EXPECT_EQ(storage_->Scores().ResultCount(kBest), kThreads * kEach);
        const LeaderboardPage best = All(kBest, Period::kAllTime, kMonday);
        ASSERT_EQ(best.rows.size(), size_t(kThreads));
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(best.rows[size_t(t)].player, "p" + std::to_string(t));
            EXPECT_EQ(best.rows[size_t(t)].score, 5000 + t * 10 - (kEach - 1));
        }
        // The largest running total sent wins, whatever order they came in.
        const LeaderboardPage wins = All(kWins, Period::kAllTime, kMonday, "everyone");
        EXPECT_EQ(wins.player_score, kThreads * kEach);
        EXPECT_EQ(wins.total, 1);
    }
}

TEST_F(StorageTest, AFailingWriteIsRefusedAloneAndLeavesNothingBehind) {
    constexpr int64_t kFailing = 13;
    storage_.reset();
    Open();  // creates the tables the trigger needs
    // Closed while the trigger is added, so that the next Open finds it already in the file.
    storage_.reset();
    AddFailingTrigger(dir_ / "scores.db", kFailing);
    Open();

    constexpr int kThreads = 100;
    // Sized beforehand with one element per thread, so the threads write their answers without a
    // lock.
    std::vector<StoreStatus> status(kThreads);
    AllAtOnce(kThreads, [&](int t) {
        // Threads 3, 13 and so on up to 93 send the failing score, ten of the hundred. The other
        // scores start at 1000 and never match the trigger.
        const int64_t score = t % 10 == 3 ? kFailing : 1000 + t;
        status[size_t(t)] = storage_->Scores().Submit(
            {kBest, "p" + std::to_string(t), score, MergeRule::kBestResult, kMonday});
    });
    int refused = 0;
    for (int t = 0; t < kThreads; ++t) {
        const bool fails = t % 10 == 3;
        // Each submitter must get the answer to its own write, even when refused and accepted ones
        // were committed together.
        EXPECT_EQ(status[size_t(t)], fails ? StoreStatus::kError : StoreStatus::kOk) << t;
        refused += fails;
    }
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after reopening" : "as written");
        if (reopened) Open();
        // 90 results are left: a refused submission adds neither a result nor an entry in any
        // period.
        EXPECT_EQ(storage_->Scores().ResultCount(kBest), kThreads - refused);
        for (Period period : kAllPeriods) {
            const LeaderboardPage page = All(kBest, period, kMonday, "p3");
            EXPECT_EQ(page.total, kThreads - refused);
            EXPECT_EQ(page.player_rank, 0);  // no entry, not even a player row
            for (const auto& row : page.rows) EXPECT_NE(row.score, kFailing);
        }
    }
    // The refused player can still submit.
    ASSERT_EQ(storage_->Scores().Submit({kBest, "p3", 1, MergeRule::kBestResult, kMonday}),
              StoreStatus::kOk);
    // The trigger is still there but does not match a score of 1. That beats every score from 1000
    // up, so p3 comes in first and the list grows from 90 to 91.
    const LeaderboardPage page = All(kBest, Period::kAllTime, kMonday, "p3");
    EXPECT_EQ(page.player_rank, 1);
    EXPECT_EQ(page.total, kThreads - refused + 1);
}

// Equal scores rank by who reached them first, also across restarts: a
// reopened file must carry on after every order value it holds, including
// those only a daily entry holds, never start again below them.
TEST_F(StorageTest, TiesKeepTheirArrivalOrderAcrossReopening) {
    const auto submit = [&](const std::string& player, int64_t score, int64_t now) {
        ASSERT_EQ(storage_->Scores().Submit({kBest, player, score, MergeRule::kBestResult, now}),
                  StoreStatus::kOk);
    };
    const auto names = [&](Period period, int64_t now) {
        std::vector<std::string> out;
        // Looping over the member keeps the whole returned page alive until the loop ends.
        for (const auto& row : All(kBest, period, now).rows) out.push_back(row.player);
        return out;
    };
    const int64_t tuesday = kMonday + kDay;
    submit("a", 90, kMonday);  // best of all time and of the week
    submit("b", 100, kMonday);
    // Reopening between two equal scores means that c's order value can only follow b's if the
    // storage picks it up from the file.
    Open();
    submit("c", 100, kMonday);
    Open();
    submit("d", 100, tuesday);
    submit("a", 100, tuesday);  // the newest order value, held by a daily entry only
    Open();
    submit("e", 100, tuesday);
    Open();
    submit("f", 100, tuesday);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after reopening" : "as written");
        if (reopened) Open();
        using Names = std::vector<std::string>;
        // a leads with its 90 from Monday, since Tuesday's 100 did not replace it. The rest are
        // tied at 100 and stand in order of arrival.
        EXPECT_EQ(names(Period::kAllTime, tuesday), (Names{"a", "b", "c", "d", "e", "f"}));
        EXPECT_EQ(names(Period::kWeekly, tuesday), (Names{"a", "b", "c", "d", "e", "f"}));
        EXPECT_EQ(names(Period::kDaily, kMonday), (Names{"a", "b", "c"}));
        // All four hold 100 here, so only the order values separate them. Had the reopened storage
        // looked just at the all-time or weekly entries, it would have missed a's newer value, and
        // e could have tied with it.
        EXPECT_EQ(names(Period::kDaily, tuesday), (Names{"d", "a", "e", "f"}));
    }
}

// A file whose layout the statements do not match must be refused, and left
// as it was: opened anyway it would show wrong standings or lose writes.
TEST_F(StorageTest, AFileOfAnotherSchemaIsRefusedAndLeftUntouched) {
    storage_.reset();
    struct Case {
        const char* file;
        const char* setup;
        // The user_version the file must still have after the refusal; reason is a piece of text
        // the error must contain. SQLite reports 0 for a file that never set a version, as in the
        // second case.
        int version;
        const char* reason;
    };
    const Case cases[] = {
        {"schema1.db",
         "CREATE TABLE standings (board INTEGER NOT NULL, period INTEGER NOT NULL, "
         "bucket INTEGER NOT NULL, player INTEGER NOT NULL, score INTEGER NOT NULL, "
         "seq INTEGER NOT NULL, achieved_ms INTEGER NOT NULL, "
         "PRIMARY KEY (board, period, bucket, player)) WITHOUT ROWID;"
         "INSERT INTO standings VALUES (1, 0, 0, 1, 500, 1, 0);"
         "PRAGMA user_version = 1;",
         1, "older pellumo-server (schema 1"},
        {"foreign.db", "CREATE TABLE standings (x TEXT);", 0, "not a pellumo-server database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = dir_ / c.file;
        {
            // The inner block ends this connection before the storage tries the file.
            std::string error;
            auto db = sqlite::Database::Open(path.string(), &error);
            ASSERT_TRUE(db) << error;
            ASSERT_TRUE(db->Exec(c.setup)) << db->LastError();
        }
        std::string error;
        EXPECT_FALSE(OpenSqliteScores({path.string(), true}, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        std::string why;
        // A new plain connection looks at the file itself, as there is no storage to ask after a
        // refusal.
        auto db = sqlite::Database::Open(path.string(), &why);
        ASSERT_TRUE(db) << why;
        sqlite::Stmt version = db->Prepare("PRAGMA user_version");
        ASSERT_EQ(version.Step(), SQLITE_ROW);
        EXPECT_EQ(version.Int(0), c.version);
        // sqlite_master lists the tables, indexes, views and triggers of a file. Each setup
        // creates a single table, so a second row would mean that the refused open had added
        // something.
        sqlite::Stmt tables = db->Prepare("SELECT COUNT(*) FROM sqlite_master");
        ASSERT_EQ(tables.Step(), SQLITE_ROW);
        EXPECT_EQ(tables.Int(0), 1);  // nothing created beside it
    }
}

}  // namespace
}  // namespace pellumo::server
