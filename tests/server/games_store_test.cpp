// SPDX-License-Identifier: Apache-2.0
// What every games store must keep, run against each back end: the better
// score and the higher progress survive any number of submissions at once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "server/stores/postgres/pg_games_store.h"
#include "server/stores/sqlite/sqlite_games_store.h"
#include "servers/postgres_suites.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

class GamesStoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "postgres") {
            testing::ServerStartError error;
            pool_ = testing::FreshPostgresPool(&error);
            PELLUMO_REQUIRE_SERVER(pool_, error);
            std::string why;
            // A second pool is a second server process on the same database.
            second_pool_ = pg::Pool::Open(pool_->options(), 8, &why);
            ASSERT_TRUE(second_pool_) << why;
            store_ = std::make_unique<PgGamesStore>(*pool_);
            second_ = std::make_unique<PgGamesStore>(*second_pool_);
            return;
        }
        path_ = fs::temp_directory_path() /
                ("pellumo-games-store-" + std::to_string(::getpid()) + ".db");
        fs::remove(path_);
        std::string error;
        store_ = SqliteGamesStore::Open(path_.string(), true, &error);
        ASSERT_TRUE(store_) << error;
    }
    void TearDown() override {
        second_.reset();
        store_.reset();
        second_pool_.reset();
        pool_.reset();
        if (!path_.empty()) {
            for (const char* tail : {"", "-wal", "-shm"}) fs::remove(path_.string() + tail);
        }
    }
    // The store a racing thread writes through: half of them through the
    // second process where the back end can have one.
    GamesStore& StoreOf(int thread) { return second_ && thread % 2 ? *second_ : *store_; }
    int64_t NewPlayer(const std::string& name) {
        GamesPlayer p{0, name, "hash-of-" + name};
        EXPECT_TRUE(store_->InsertPlayer(p));
        return p.id;
    }
    std::optional<int64_t> Stored(const std::string& board, bool lower, int64_t player) {
        const auto own = store_->Own(board, lower, player);
        if (!own) return std::nullopt;
        return own->value;
    }

    fs::path path_;
    std::unique_ptr<pg::Pool> pool_, second_pool_;
    std::unique_ptr<GamesStore> store_, second_;
};

TEST_P(GamesStoreTest, KeepsTheBetterScoreInTheDirectionItIsGiven) {
    struct Case {
        const char* board;
        bool lower;
        std::vector<int64_t> submitted;
        int64_t kept;
    } cases[] = {
        {"time", true, {200, 150, 180, 150, 999}, 150},
        {"wins", false, {3, 9, 7, 9, 1}, 9},
    };
    const int64_t anna = NewPlayer("anna");
    const int64_t ben = NewPlayer("ben");
    for (const auto& c : cases) {
        EXPECT_FALSE(Stored(c.board, c.lower, anna)) << c.board;
        for (int64_t v : c.submitted)
            ASSERT_TRUE(store_->PutScoreIfBetter(c.board, anna, v, c.lower));
        EXPECT_EQ(Stored(c.board, c.lower, anna), c.kept) << c.board;
        // Another player's entry starts on its own, whatever anna's is.
        ASSERT_TRUE(store_->PutScoreIfBetter(c.board, ben, c.submitted.back(), c.lower));
        EXPECT_EQ(Stored(c.board, c.lower, ben), c.submitted.back()) << c.board;
        EXPECT_EQ(Stored(c.board, c.lower, anna), c.kept) << c.board;
    }

    const std::string achievement = "first";
    EXPECT_FALSE(store_->Progress(achievement, anna));
    for (int64_t p : {0, 40, 30, 100, 20}) ASSERT_TRUE(store_->RaiseProgress(achievement, anna, p));
    EXPECT_EQ(store_->Progress(achievement, anna), 100);
    ASSERT_TRUE(store_->RaiseProgress(achievement, ben, 10));
    EXPECT_EQ(store_->Progress(achievement, ben), 10);
    EXPECT_FALSE(store_->Progress("second", anna));
}

// Threads submit for one player at once, starting on an empty row. The best
// value comes midway through one thread's run and every other one is worse,
// so a read followed by a write would often leave a worse one last.
TEST_P(GamesStoreTest, SubmissionsAtOnceEndWithTheBestValue) {
    constexpr int kThreads = 8, kEach = 40;
    const int64_t anna = NewPlayer("anna");
    // The value thread t submits i-th: for "higher is better" the best is
    // kThreads * kEach, submitted by thread 0 at kEach / 2.
    const auto value = [](int t, int i) -> int64_t {
        if (t == 0 && i == kEach / 2) return kThreads * kEach;
        return 1 + (t * kEach + i * 7) % (kThreads * kEach - 1);
    };
    struct Case {
        const char* what;
        std::function<bool(GamesStore&, int64_t)> submit;
        std::function<std::optional<int64_t>()> stored;
        std::function<int64_t(int64_t)> as_submitted;
        int64_t best;
    } cases[] = {
        {"best time",
         [&](GamesStore& s, int64_t v) { return s.PutScoreIfBetter("time", anna, v, true); },
         [&] { return Stored("time", true, anna); },
         [](int64_t v) { return kThreads * kEach + 1 - v; }, 1},
        {"won games",
         [&](GamesStore& s, int64_t v) { return s.PutScoreIfBetter("wins", anna, v, false); },
         [&] { return Stored("wins", false, anna); }, [](int64_t v) { return v; },
         kThreads * kEach},
        {"progress", [&](GamesStore& s, int64_t v) { return s.RaiseProgress("first", anna, v); },
         [&] { return store_->Progress("first", anna); },
         [](int64_t v) { return v * 100 / (kThreads * kEach); }, 100},
    };
    for (const auto& c : cases) {
        std::atomic<int> failed{0}, ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                GamesStore& store = StoreOf(t);
                // All start together, so the first writes race for the row.
                ++ready;
                while (ready < kThreads) std::this_thread::yield();
                for (int i = 0; i < kEach; ++i)
                    if (!c.submit(store, c.as_submitted(value(t, i)))) ++failed;
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(failed, 0) << c.what;
        EXPECT_EQ(c.stored(), c.best) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, GamesStoreTest,
                         ::testing::ValuesIn(testing::BackendsHere({"sqlite", "postgres"})),
                         [](const auto& info) { return info.param; });
const bool kGamesSaysSkipped = testing::SaySkippedWithoutPostgres("GamesStoreTest");

}  // namespace
}  // namespace pellumo::server
