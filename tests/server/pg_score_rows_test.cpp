// SPDX-License-Identifier: Apache-2.0
// The score rows in PostgreSQL keep the contract every back end keeps, and
// keep it between processes: two pools on one database are two servers.

#include "server/stores/postgres/pg_score_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include "servers/postgres_suites.h"
#include "servers/test_backend.h"
#include "store_contracts.h"
#include "support/wait_for.h"

namespace pellumo::server {
namespace {

std::vector<ScoreRowsFactory> PostgresRows() {
    // Decided when the tests are listed: nothing may start yet.
    if (!testing::PostgresInstalled()) return {};
    return {ScoreRowsFactory{"postgres", []() -> std::unique_ptr<ScoreRows> {
                                 testing::ServerStartError why;
                                 auto pool = testing::FreshPostgresPool(&why);
                                 if (!pool) ADD_FAILURE() << why.message;
                                 if (!pool) return nullptr;
                                 return std::make_unique<PgScoreRows>(std::move(pool));
                             }}};
}

INSTANTIATE_TEST_SUITE_P(Postgres, ScoreRowsContract, ::testing::ValuesIn(PostgresRows()),
                         ContractName<ScoreRows>);
// Without PostgreSQL the instance above holds no test: one says so instead.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScoreRowsContract);
const bool kContractSaysSkipped = testing::SaySkippedWithoutPostgres("ScoreRowsContract");

// Two pools on one fresh database, as two server processes have.
struct TwoPools {
    std::unique_ptr<pg::Pool> first, second;
    explicit operator bool() const { return first && second; }
};

TwoPools OpenTwoPools(testing::ServerStartError* error) {
    TwoPools pools;
    pools.first = testing::FreshPostgresPool(error, 8);
    if (!pools.first) return pools;
    std::string why;
    pools.second = pg::Pool::Open(pools.first->options(), 8, &why);
    if (!pools.second) *error = {false, why};
    return pools;
}

// After a restart of PostgreSQL (here: its backends ended by an
// administrator) the pooled connections are dead. A statement sent on one
// would fail with its outcome unknown, so the pool finds them before use and
// connects again.
TEST(PostgresPool, ConnectionsTheServerClosedWhileIdleAreReplacedBeforeUse) {
    testing::ServerStartError error;
    auto pool = testing::FreshPostgresPool(&error, 3);
    if (!pool) {
        if (error.missing) GTEST_SKIP() << error.message;
        FAIL() << error.message;
    }
    {
        // All three open and back in the pool.
        pg::Pool::Lease a = pool->Acquire(), b = pool->Acquire(), c = pool->Acquire();
        ASSERT_TRUE(a.get() && b.get() && c.get());
    }
    std::string why;
    auto admin = pg::Connection::Open(pool->options(), &why);
    ASSERT_TRUE(admin) << why;
    const char* others =
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid()";
    ASSERT_TRUE(admin
                    ->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                           "datname = current_database() AND pid <> pg_backend_pid()")
                    .ok());
    ASSERT_TRUE(testing::WaitFor([&] { return admin->Exec(others).Int(0, 0) == 0; }));
    for (int i = 0; i < 3; ++i) {
        pg::Result one = pool->RunAtomic("SELECT 1", {});
        EXPECT_TRUE(one.ok()) << i << ": " << one.Error();
    }
}

TEST(PostgresScoreRows, IsInstalled) {
    testing::ServerStartError error;
    if (!testing::SharedPostgres(&error)) {
        if (error.missing) GTEST_SKIP() << error.message;
        FAIL() << error.message;
    }
}

// Writers on two pools race for the same entries, each reading, then
// writing if still as read, and retrying on a conflict: every one of their
// writes lands exactly once, and the sequences all differ.
TEST(PostgresScoreRows, WritesIfStillAsReadHoldAcrossProcesses) {
    testing::ServerStartError error;
    const TwoPools pools = OpenTwoPools(&error);
    PELLUMO_REQUIRE_SERVER(pools, error);
    PgScoreRows a(*pools.first), b(*pools.second);
    int64_t board = 0, player = 0;
    ASSERT_EQ(a.EnsureBoard("Pellumo_TW_1", false, &board), StoreStatus::kOk);
    ASSERT_EQ(b.EnsurePlayer("anna", 1, &player), StoreStatus::kOk);
    const std::vector<StandingKey> keys{{board, Period::kAllTime, 0},
                                        {board, Period::kDaily, 86'400'000}};
    constexpr int kThreads = 8, kEach = 25;
    std::atomic<int> conflicts{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            PgScoreRows& rows = t % 2 ? a : b;
            for (int i = 0; i < kEach; ++i) {
                for (;;) {
                    std::vector<std::optional<StandingEntry>> now;
                    if (rows.ReadEntries(player, keys, &now) != StoreStatus::kOk) {
                        ++failures;
                        break;
                    }
                    ScoreWrite write;
                    write.player.id = player;
                    write.result = ScoreWrite::Result{board, 1, i};
                    for (size_t k = 0; k < keys.size(); ++k) {
                        const int64_t count = now[k] ? now[k]->score : 0;
                        write.entries.push_back({keys[k],
                                                 now[k] ? std::optional(now[k]->seq) : std::nullopt,
                                                 count + 1, i});
                    }
                    ScoreCommit done;
                    const StoreStatus status = rows.CommitScore(write, &done);
                    if (status == StoreStatus::kOk) break;
                    if (status != StoreStatus::kConflict) {
                        ++failures;
                        break;
                    }
                    ++conflicts;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    std::vector<std::optional<StandingEntry>> end;
    ASSERT_EQ(a.ReadEntries(player, keys, &end), StoreStatus::kOk);
    ASSERT_TRUE(end[0] && end[1]);
    EXPECT_EQ(end[0]->score, kThreads * kEach);
    EXPECT_EQ(end[1]->score, kThreads * kEach);
    EXPECT_NE(end[0]->seq, end[1]->seq);
    int64_t results = 0;
    ASSERT_EQ(b.CountResults(board, &results), StoreStatus::kOk);
    EXPECT_EQ(results, kThreads * kEach) << "a refused write leaves no result row";
    std::printf("%d conflicts resolved by a second read\n", conflicts.load());
}

// Submissions race under one new name on two pools, each keeping the better
// score as the standings do: every writer gets the same player, the best
// score stays, and the writes reported done form one chain, each made on
// the entry exactly as the one before left it. A refused write reported as
// done, or two writes made on one read, would break the chain.
TEST(PostgresScoreRows, RacingBetterScoresByNameFormOneChain) {
    testing::ServerStartError error;
    const TwoPools pools = OpenTwoPools(&error);
    PELLUMO_REQUIRE_SERVER(pools, error);
    PgScoreRows a(*pools.first), b(*pools.second);
    int64_t board = 0;
    ASSERT_EQ(a.EnsureBoard("Pellumo_TW_1", false, &board), StoreStatus::kOk);
    const StandingKey key{board, Period::kWeekly, 7 * 86'400'000};
    const uint64_t seed = std::random_device{}();
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));

    struct Done {
        std::optional<int64_t> from;  // the sequence the write was made on
        int64_t seq = 0;
        int64_t score = 0;
    };
    constexpr int kThreads = 8, kEach = 20;
    std::vector<std::vector<Done>> done_by(kThreads);
    std::vector<std::vector<int64_t>> players_by(kThreads);
    std::vector<int64_t> best_by(kThreads, 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            PgScoreRows& rows = t % 2 ? a : b;
            std::mt19937_64 draw(seed + uint64_t(t));
            for (int i = 0; i < kEach; ++i) {
                const int64_t score = int64_t(draw() % 1000) + 1;
                best_by[size_t(t)] = std::max(best_by[size_t(t)], score);
                for (;;) {
                    int64_t player = 0;
                    const StoreStatus found = rows.FindPlayer("zoe", &player);
                    if (found != StoreStatus::kOk && found != StoreStatus::kNotFound) break;
                    std::vector<std::optional<StandingEntry>> now{std::nullopt};
                    if (player && rows.ReadEntries(player, {key}, &now) != StoreStatus::kOk) break;
                    ScoreWrite write{{player, "zoe", i}, ScoreWrite::Result{board, score, i}, {}};
                    const std::optional<int64_t> from =
                        now[0] ? std::optional(now[0]->seq) : std::nullopt;
                    if (!now[0] || score > now[0]->score)
                        write.entries.push_back({key, from, score, i});
                    ScoreCommit done;
                    const StoreStatus status = rows.CommitScore(write, &done);
                    if (status == StoreStatus::kConflict) continue;
                    if (status != StoreStatus::kOk) break;
                    players_by[size_t(t)].push_back(done.player);
                    if (!write.entries.empty())
                        done_by[size_t(t)].push_back({from, done.seqs.at(0), score});
                    break;
                }
                if (players_by[size_t(t)].size() != size_t(i) + 1) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures, 0);

    int64_t zoe = 0;
    ASSERT_EQ(a.FindPlayer("zoe", &zoe), StoreStatus::kOk);
    std::vector<Done> chain;
    for (int t = 0; t < kThreads; ++t) {
        for (int64_t player : players_by[size_t(t)]) EXPECT_EQ(player, zoe);
        chain.insert(chain.end(), done_by[size_t(t)].begin(), done_by[size_t(t)].end());
    }
    std::sort(chain.begin(), chain.end(),
              [](const Done& x, const Done& y) { return x.seq < y.seq; });
    ASSERT_FALSE(chain.empty());
    EXPECT_FALSE(chain[0].from) << "the first write found no entry";
    for (size_t i = 1; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i].from, chain[i - 1].seq) << "write " << i;
        EXPECT_GT(chain[i].score, chain[i - 1].score) << "write " << i;
    }
    std::vector<std::optional<StandingEntry>> end;
    ASSERT_EQ(b.ReadEntries(zoe, {key}, &end), StoreStatus::kOk);
    ASSERT_TRUE(end[0]);
    EXPECT_EQ(end[0]->score, *std::max_element(best_by.begin(), best_by.end()));
    EXPECT_EQ(end[0]->seq, chain.back().seq);
    int64_t results = 0;
    ASSERT_EQ(a.CountResults(board, &results), StoreStatus::kOk);
    EXPECT_EQ(results, kThreads * kEach) << "one result row for each submission, none for refusals";
}

}  // namespace
}  // namespace pellumo::server
