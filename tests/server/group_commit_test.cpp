// SPDX-License-Identifier: Apache-2.0
// Submissions that reach the real server on PostgreSQL together are
// committed together, and each is answered as its own commit went.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "common/md5.h"
#include "common/score_protocol.h"
#include "server/pg_commands.h"
#include "server/scores/score_centre.h"
#include "server/server_app.h"
#include "server/stores/postgres/pg_score_rows.h"
#include "servers/test_backend.h"
#include "support/wait_for.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

constexpr char kKey[] = "test-score-key-0123456789";

class GroupCommitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ServerStartError error;
        if (!testing::PostgresInstalled()) GTEST_SKIP() << "PostgreSQL is not installed";
        dir_ = fs::temp_directory_path() /
               ("pellumo-group-commit-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = kKey;
        options.guest_secret = "test-guest-secret-0123456789";
        options.threads = 64;
        options.backend = Backend::kPostgres;
        ASSERT_TRUE(testing::FreshPostgresSettings(&options.postgres, &error)) << error.message;
        std::string why;
        auto connect = PostgresConnectOptions(options, &why);
        ASSERT_TRUE(connect) << why;
        admin_ = pg::Pool::Open(*connect, 1, &why);
        ASSERT_TRUE(admin_) << why;
        ServerHooks hooks;
        hooks.port_override = 0;
        app_ = ServerApp::Create(options, hooks, &why);
        ASSERT_TRUE(app_) << why;
        ASSERT_TRUE(app_->Start(&why)) << why;
        rows_ = dynamic_cast<PgScoreRows*>(&dynamic_cast<ScoreCentre&>(app_->storage()).rows());
        ASSERT_TRUE(rows_);
    }
    void TearDown() override {
        app_.reset();
        admin_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    std::string Submit(const std::string& name, int ms) {
        const std::string score = std::to_string(ms);
        httplib::Client client("127.0.0.1", app_->port());
        client.set_read_timeout(60, 0);
        auto res =
            client.Get("/vanta_score_php/uAddScore.php?tb=Pellumo_TB_1&order=ASC&name=" + name +
                       "&score=" + score + "&allowdupliatedscore=yes&hash=" +
                       common::Md5Hex(name + score + kKey) + "&app=Pellumo");
        return res ? res->body : "(no answer)";
    }
    // Sends every submission at once while the database holds every write
    // back, and lets it go when all of them wait in the server: they then
    // reach the committers together, as under load. (The board's first
    // submission prunes its old entries, which the lock would hold too: the
    // tests make one first.)
    std::vector<std::string> Together(const std::vector<std::pair<std::string, int>>& plays) {
        auto lease = admin_->Acquire();
        EXPECT_TRUE(lease->Exec("BEGIN").ok());
        EXPECT_TRUE(lease->Exec("LOCK TABLE standings IN SHARE MODE").ok());
        std::vector<std::string> answers(plays.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < plays.size(); ++i)
            threads.emplace_back([&, i] { answers[i] = Submit(plays[i].first, plays[i].second); });
        EXPECT_TRUE(testing::WaitFor([&] { return rows_->SubmissionsPending() == plays.size(); },
                                     std::chrono::seconds(60)));
        EXPECT_TRUE(lease->Exec("COMMIT").ok());
        for (auto& t : threads) t.join();
        return answers;
    }
    int64_t Number(const char* sql) {
        auto lease = admin_->Acquire();
        pg::Result r = lease->Exec(sql);
        return r.ok() && r.rows() == 1 ? r.Int(0, 0) : -1;
    }
    std::string Page() {
        httplib::Client client("127.0.0.1", app_->port());
        auto res = client.Get(
            "/vanta_score_php/uGetTopScores.php?tb=Pellumo_TB_1&order=ASC&fromindex=0&"
            "timeflag=alltime&name=-");
        return res ? res->body : "(no answer)";
    }

    fs::path dir_;
    std::unique_ptr<pg::Pool> admin_;
    std::unique_ptr<ServerApp> app_;
    PgScoreRows* rows_ = nullptr;
};

TEST_F(GroupCommitTest, SubmissionsArrivingTogetherShareTransactions) {
    ASSERT_EQ(Submit("first", 500000), "_kolt_succeeded_");
    std::vector<std::pair<std::string, int>> plays;
    for (int i = 0; i < 40; ++i) plays.push_back({"p" + std::to_string(i), 100000 + i});
    for (const std::string& answer : Together(plays)) EXPECT_EQ(answer, "_kolt_succeeded_");
    // Rows one transaction wrote share its id: forty submissions, far fewer.
    const int64_t transactions = Number(
        "SELECT COUNT(DISTINCT xmin::text) FROM standings WHERE player <> "
        "(SELECT id FROM players WHERE name = 'first')");
    EXPECT_GT(transactions, 0);
    EXPECT_LE(transactions, 12);
    EXPECT_EQ(Number("SELECT COUNT(DISTINCT player) FROM standings"), 41);
    // The fastest ten head the page, all forty-one are counted.
    const std::string page = Page();
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(page.find("p" + std::to_string(i) + "\t" + std::to_string(100000 + i)),
                  std::string::npos)
            << i;
    EXPECT_NE(page.find("total\t41\n"), std::string::npos) << page;
}

// Two plays of one player in one batch: the second finds the entry the first
// wrote, so the batch is undone and each runs alone, and both count.
TEST_F(GroupCommitTest, APlayThatConflictsInsideABatchIsStillCountedOnce) {
    ASSERT_EQ(Submit("first", 500000), "_kolt_succeeded_");
    std::vector<std::pair<std::string, int>> plays;
    for (int i = 0; i < 12; ++i) plays.push_back({i % 2 ? "anna" : "ben", 200000 - i});
    for (const std::string& answer : Together(plays)) EXPECT_EQ(answer, "_kolt_succeeded_");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM results"), 13);
    const std::string page = Page();
    EXPECT_NE(page.find("anna\t199989"), std::string::npos) << page;
    EXPECT_NE(page.find("ben\t199990"), std::string::npos) << page;
    EXPECT_NE(page.find("total\t3\n"), std::string::npos) << page;
}

// The database connection of a batch on its way is cut. Its statements and
// its COMMIT went together, so whether it committed is unknown: every caller
// in it hears of a failure, never of a success, and the next submission is
// stored on a fresh connection.
TEST_F(GroupCommitTest, ABatchWhoseConnectionIsCutFailsEveryCallerAndTheNextIsStored) {
    ASSERT_EQ(Submit("first", 500000), "_kolt_succeeded_");
    auto lease = admin_->Acquire();
    ASSERT_TRUE(lease->Exec("BEGIN").ok());
    ASSERT_TRUE(lease->Exec("LOCK TABLE standings IN SHARE MODE").ok());
    auto number = [&](const char* sql) {
        // Activity is read afresh, not as first read in this transaction.
        lease->Exec("SELECT pg_stat_clear_snapshot()");
        pg::Result r = lease->Exec(sql);
        return r.ok() && r.rows() == 1 ? r.Int(0, 0) : -1;
    };
    const char* kWaiting = "SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'";
    const char* kCut =
        "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
        "WHERE wait_event_type = 'Lock'";
    // One goes alone and waits for the lock; eight wait behind it.
    std::string lone;
    std::thread alone([&] { lone = Submit("alone", 100000); });
    ASSERT_TRUE(testing::WaitFor([&] { return number(kWaiting) == 1; }, std::chrono::seconds(60)));
    std::vector<std::string> answers(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back(
            [&, i] { answers[i] = Submit("p" + std::to_string(i), 100001 + int(i)); });
    ASSERT_TRUE(testing::WaitFor([&] { return rows_->SubmissionsPending() == 9; },
                                 std::chrono::seconds(60)));
    EXPECT_EQ(number(kCut), 1);
    alone.join();
    EXPECT_EQ(lone.rfind(std::string(common::kReplyFailed), 0), 0u) << lone;
    // The eight go as one batch, which waits for the lock in its turn.
    ASSERT_TRUE(
        testing::WaitFor([&] { return rows_->SubmissionsPending() == 8 && number(kWaiting) == 1; },
                         std::chrono::seconds(60)));
    EXPECT_EQ(number(kCut), 1);
    for (auto& t : threads) t.join();
    for (const std::string& answer : answers)
        EXPECT_EQ(answer.rfind(std::string(common::kReplyFailed), 0), 0u) << answer;
    EXPECT_TRUE(lease->Exec("COMMIT").ok());
    EXPECT_EQ(Submit("after", 100100), "_kolt_succeeded_");
    EXPECT_EQ(number("SELECT COUNT(*) FROM results"), 2);
}

}  // namespace
}  // namespace pellumo::server
