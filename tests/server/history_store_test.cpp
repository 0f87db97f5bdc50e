// SPDX-License-Identifier: Apache-2.0
// What the account stores that keep games must do, on each back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "server/stores/memory/memory_account_store.h"
#include "server/stores/postgres/pg_account_store.h"
#include "server/stores/sqlite/sqlite_account_store.h"
#include "servers/postgres_suites.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// Runs the same history checks against each back end that BackendsHere lets through, out of
// memory, SQLite and PostgreSQL. Every test starts on a new store, held as one object behind two
// pointers: accounts are made and deleted through accounts_, games are written and read through
// history_. An account has to exist before its games, since a write for an unknown one is answered
// with kNotFound. Whole lines are compared where fields matter, and lists of ids where order does.
common::HistoryLine Game(std::string id, int64_t at) {
    common::HistoryLine g;
    g.id = std::move(id);
    g.finishedAt = at;
    // The time follows from the finish, so two games with one id but different finishes differ
    // here too: 10 gives 1010, 99 gives 1099. The cast needs a small finish.
    g.timeMs = 1000 + static_cast<int32_t>(at);
    g.completion = 10000;
    g.won = true;
    g.kind = 1;
    g.verified = 2;
    return g;
}

// A missing result gives an empty list, just as a page without games does.
std::vector<std::string> Ids(const std::optional<std::vector<common::HistoryLine>>& games) {
    std::vector<std::string> ids;
    if (games)
        for (const auto& g : *games) ids.push_back(g.id);
    return ids;
}

class HistoryStoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "memory") {
            auto store = std::make_unique<MemoryAccountStore>();
            // Taken before the move, which leaves the local pointer null. Both members then refer
            // to the same store.
            history_ = store.get();
            accounts_ = std::move(store);
            return;
        }
        if (GetParam() == "postgres") {
            testing::ServerStartError error;
            pool_ = testing::FreshPostgresPool(&error);
            PELLUMO_REQUIRE_SERVER(pool_, error);
            auto store = std::make_unique<PgAccountStore>(*pool_);
            history_ = store.get();
            accounts_ = std::move(store);
            return;
        }
        path_ = fs::temp_directory_path() /
                ("pellumo-history-store-" + std::to_string(::getpid()) + ".db");
        // Tests in one process share this path, so each must begin without the last one's file.
        fs::remove(path_);
        std::string error;
        auto store = SqliteAccountStore::Open(path_.string(), true, &error);
        ASSERT_TRUE(store) << error;
        history_ = store.get();
        accounts_ = std::move(store);
    }
    void TearDown() override {
        // The PostgreSQL store was built on a reference to the pool, so it goes first; the SQLite
        // store must also be gone before its files are removed.
        accounts_.reset();
        pool_.reset();
        if (!path_.empty())
            for (const char* end : {"", "-wal", "-shm"}) fs::remove(path_.string() + end);
    }
    int64_t NewAccount(const std::string& name) {
        // The id is read back from the row, where Insert has to put it.
        AccountRow row;
        row.username = row.username_key = name;
        row.email = row.email_key = name + "@example.org";
        row.password_hash = "hash";
        EXPECT_EQ(accounts_->Insert(row), StoreStatus::kOk);
        return row.id;
    }

    fs::path path_;
    std::unique_ptr<pg::Pool> pool_;
    std::unique_ptr<AccountStore> accounts_;
    // Not owned: valid only as long as accounts_ holds the store.
    HistoryStore* history_ = nullptr;
};

TEST_P(HistoryStoreTest, KeepsEachGameOnceInOrderPagesAndTrims) {
    const int64_t anna = NewAccount("anna"), ben = NewAccount("ben");
    // Written latest first, so reading "a" before "c" proves sorting by finish.
    EXPECT_EQ(history_->PutGames(anna, {Game("c", 30), Game("a", 10)}, 100), StoreStatus::kOk);
    // A known id stays as it was, even with other fields.
    common::HistoryLine changed = Game("a", 99);
    EXPECT_EQ(history_->PutGames(anna, {changed, Game("b", 20)}, 100), StoreStatus::kOk);
    // Ids are unique within an account only: ben's "a" leaves anna's alone.
    EXPECT_EQ(history_->PutGames(ben, {Game("a", 5)}, 100), StoreStatus::kOk);
    EXPECT_EQ(history_->PutGames(9999, {Game("x", 5)}, 100), StoreStatus::kNotFound);
    EXPECT_EQ(Ids(history_->Games(anna, 0, 10)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(history_->Games(anna, 0, 1)->front(), Game("a", 10));
    // Skips one game and returns at most one.
    EXPECT_EQ(Ids(history_->Games(anna, 1, 1)), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Ids(history_->Games(anna, 5, 10)), std::vector<std::string>{});
    EXPECT_EQ(history_->CountGames(anna), 3);
    EXPECT_EQ(history_->CountGames(ben), 1);
    // Only the newest `keep` stay.
    EXPECT_EQ(history_->PutGames(anna, {Game("d", 40)}, 2), StoreStatus::kOk);
    EXPECT_EQ(Ids(history_->Games(anna, 0, 10)), (std::vector<std::string>{"c", "d"}));
}

TEST_P(HistoryStoreTest, TiesGoByIdInByteOrderAndEveryFieldComesBack) {
    const int64_t anna = NewAccount("anna");
    // Byte order puts capitals first, whatever the database's collation says.
    common::HistoryLine ended = Game("b{x}", 50);
    ended.won = false;
    ended.completion = 4321;
    ended.hints = 2;
    ended.undos = 7;
    ended.kind = 3;
    ended.verified = 0;
    // Near the top of a signed 32-bit integer, while the finish below needs 64 bits.
    ended.timeMs = 2'000'000'000;
    ended.finishedAt = 253'402'300'799;  // 9999-12-31 23:59:59
    // The repeated "a" in one batch must neither fail it nor count twice.
    const std::vector<common::HistoryLine> games{Game("a", 50), Game("B", 50), ended,
                                                 Game("a", 50)};
    ASSERT_EQ(history_->PutGames(anna, games, 100), StoreStatus::kOk);
    // Only "B" and "a" tie at 50; "b{x}" is last because it finished later.
    EXPECT_EQ(Ids(history_->Games(anna, 0, 10)), (std::vector<std::string>{"B", "a", "b{x}"}));
    EXPECT_EQ(history_->Games(anna, 2, 1)->front(), ended);
    EXPECT_EQ(history_->PutGames(anna, {}, 100), StoreStatus::kOk);
    EXPECT_EQ(history_->CountGames(anna), 3);
}

TEST_P(HistoryStoreTest, DeletingAnAccountDeletesItsGamesAlone) {
    const int64_t anna = NewAccount("anna"), ben = NewAccount("ben");
    ASSERT_EQ(history_->PutGames(anna, {Game("a", 1), Game("b", 2)}, 100), StoreStatus::kOk);
    ASSERT_EQ(history_->PutGames(ben, {Game("a", 1)}, 100), StoreStatus::kOk);
    ASSERT_TRUE(accounts_->Delete(anna));
    EXPECT_EQ(history_->CountGames(anna), 0);
    EXPECT_TRUE(history_->Games(anna, 0, 10)->empty());
    // Ben's game has the same id as one of anna's, so a deletion by game id alone would show here.
    EXPECT_EQ(history_->CountGames(ben), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, HistoryStoreTest,
                         ::testing::ValuesIn(testing::BackendsHere({"memory", "sqlite",
                                                                    "postgres"})),
                         [](const auto& info) { return info.param; });
// Initialising this constant makes the call at program start, ahead of the tests.
const bool kHistorySaysSkipped = testing::SaySkippedWithoutPostgres("HistoryStoreTest");

}  // namespace
}  // namespace pellumo::server
