// The score rows in PostgreSQL keep the contract every back end keeps, and
// keep it between processes: two pools on one database are two servers.

#include "server/pg_score_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "servers/test_backend.h"
#include "store_contracts.h"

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
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScoreRowsContract);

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
    auto first = testing::FreshPostgresPool(&error, 8);
    PELLUMO_REQUIRE_SERVER(first, error);
    std::string why;
    auto second_pool = pg::Pool::Open(first->options(), 8, &why);
    ASSERT_TRUE(second_pool) << why;
    PgScoreRows a(*first), b(*second_pool);
    int64_t board = 0, player = 0;
    ASSERT_EQ(a.EnsureBoard("Pellumo_TW_1", false, &board), RowStatus::kOk);
    ASSERT_EQ(b.EnsurePlayer("anna", 1, &player), RowStatus::kOk);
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
                    if (rows.ReadEntries(player, keys, &now) != RowStatus::kOk) {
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
                    const RowStatus status = rows.CommitScore(write, &done);
                    if (status == RowStatus::kOk) break;
                    if (status != RowStatus::kConflict) {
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
    ASSERT_EQ(a.ReadEntries(player, keys, &end), RowStatus::kOk);
    ASSERT_TRUE(end[0] && end[1]);
    EXPECT_EQ(end[0]->score, kThreads * kEach);
    EXPECT_EQ(end[1]->score, kThreads * kEach);
    EXPECT_NE(end[0]->seq, end[1]->seq);
    int64_t results = 0;
    ASSERT_EQ(b.CountResults(board, &results), RowStatus::kOk);
    EXPECT_EQ(results, kThreads * kEach) << "a refused write leaves no result row";
    std::printf("%d conflicts resolved by a second read\n", conflicts.load());
}

}  // namespace
}  // namespace pellumo::server
