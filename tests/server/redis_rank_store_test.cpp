// SPDX-License-Identifier: Apache-2.0
// The rank sets in a real Redis: order and ties as the standings want them,
// one set shared by two servers, and what happens when Redis goes away, a
// write's outcome is unknown, or a server stops renewing its lease.

#include "server/stores/redis/redis_rank_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "server/store_contracts.h"
#include "servers/test_servers.h"
#include "support/wait_for.h"

namespace pellumo::server {
namespace {

using testing::RedisServer;
using testing::ServerStartError;
using testing::WaitFor;

constexpr int64_t kTwo53 = int64_t(1) << 53;

RedisRankOptions OptionsFor(const RedisServer& redis, int lease_ms = 5000) {
    RedisRankOptions options;
    options.redis.address = "unix:" + redis.socket_path();
    options.redis.password = redis.password();
    options.lease_ms = lease_ms;
    return options;
}

class RedisRankStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        redis_ = RedisServer::Start(&error_);
        PELLUMO_REQUIRE_SERVER(redis_, error_);
        store_ = std::make_unique<RedisRankStore>(OptionsFor(*redis_));
    }
    // A command straight to Redis, as an operator's redis-cli would send it.
    RedisValue Raw(const std::vector<std::string>& args) {
        RedisClient client(OptionsFor(*redis_).redis);
        RedisValue reply;
        std::string error;
        EXPECT_TRUE(client.Run(args, &reply, &error)) << error;
        return reply;
    }
    std::vector<RankMember> All(RankStore& store, const RankSetId& set) {
        std::vector<RankMember> members;
        EXPECT_EQ(store.Slice(set, 0, 1000, &members), StoreStatus::kOk);
        return members;
    }

    ServerStartError error_;
    std::unique_ptr<RedisServer> redis_;
    std::unique_ptr<RedisRankStore> store_;
};

TEST_F(RedisRankStoreTest, OrdersByScoreThenSequenceThenPlayerExactlyAtTheEdges) {
    struct Case {
        const char* what;
        bool lower_is_better;
        std::vector<RankMember> members;  // in the order expected
    };
    const Case cases[] = {
        {"ties go to the smaller sequence, then the smaller player; 9 before 10",
         true,
         {{7, 100, 9, 1}, {3, 100, 10, 2}, {2, 100, 11, 3}, {5, 101, 1, 4}}},
        {"higher is better: the order of scores turns, that of ties does not",
         false,
         {{1, 500, 40, 0}, {4, 499, 2, 0}, {2, 499, 3, 0}, {3, 1, 1, 0}}},
        {"scores a double barely holds still differ by one",
         true,
         {{1, -kTwo53, 5, 0}, {2, kTwo53 - 1, 5, 0}, {3, kTwo53, 4, 0}}},
        {"the same sequence: the player decides, in numbers, not digits",
         true,
         {{2, 100, 5, 0}, {10, 100, 5, 0}, {16, 100, 5, 0}}},
        {"large sequences and players keep their order (fixed width)",
         true,
         {{int64_t(1) << 40, 7, int64_t(1) << 50, 123456789012},
          {9, 7, (int64_t(1) << 50) + 1, 0},
          {int64_t(1) << 62, 8, 1, 0}}},
    };
    int64_t board = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RankSetId set{board++, Period::kAllTime, 0, c.lower_is_better};
        // Put in reverse, after an empty rebuild, so no order is inherited.
        ASSERT_EQ(store_->Rebuild(set, {}), StoreStatus::kOk);
        for (auto it = c.members.rbegin(); it != c.members.rend(); ++it)
            ASSERT_EQ(store_->Put(set, *it), StoreStatus::kOk);
        EXPECT_EQ(All(*store_, set), c.members);
        for (size_t i = 0; i < c.members.size(); ++i) {
            RankMember found;
            int64_t position = -1;
            ASSERT_EQ(store_->Find(set, c.members[i].player, &found, &position), StoreStatus::kOk);
            EXPECT_EQ(found, c.members[i]);
            EXPECT_EQ(position, int64_t(i));
        }
        // The same from a rebuild of the shuffled list.
        std::vector<RankMember> shuffled(c.members.rbegin(), c.members.rend());
        ASSERT_EQ(store_->Rebuild(set, shuffled), StoreStatus::kOk);
        EXPECT_EQ(All(*store_, set), c.members);
    }
    // Beyond what a double holds exactly: refused, never rounded.
    const RankSetId set{99, Period::kAllTime, 0, true};
    ASSERT_EQ(store_->Rebuild(set, {}), StoreStatus::kOk);
    EXPECT_EQ(store_->Put(set, {1, kTwo53 + 1, 1, 0}), StoreStatus::kError);
    EXPECT_EQ(store_->Rebuild(set, {{1, -kTwo53 - 1, 1, 0}}), StoreStatus::kError);
}

TEST_F(RedisRankStoreTest, TwoServersShareOneSetAndALateWriteNeverUndoesANewerOne) {
    RedisRankStore other(OptionsFor(*redis_));
    const RankSetId set{1, Period::kDaily, 1'700'000'000'000, true};
    EXPECT_EQ(store_->Present(set), StoreStatus::kNotPresent);
    EXPECT_EQ(store_->Put(set, {1, 50, 1, 0}), StoreStatus::kNotPresent);
    ASSERT_EQ(other.Rebuild(set, {{1, 50, 1, 0}, {2, 60, 2, 0}}), StoreStatus::kOk);
    EXPECT_EQ(store_->Present(set), StoreStatus::kOk);

    ASSERT_EQ(store_->Put(set, {2, 40, 5, 11}), StoreStatus::kOk);
    // Arrives after the newer one: ignored, by either server.
    ASSERT_EQ(other.Put(set, {2, 30, 4, 12}), StoreStatus::kOk);
    ASSERT_EQ(store_->Put(set, {2, 30, 5, 13}), StoreStatus::kOk);

    RankPage page;
    ASSERT_EQ(other.Read(set, RankRead{1, 0, 10}, &page), StoreStatus::kOk);
    EXPECT_EQ(page.total, 2);
    EXPECT_EQ(page.members, (std::vector<RankMember>{{2, 40, 5, 11}, {1, 50, 1, 0}}));
    EXPECT_EQ(page.player_position, 1);
    EXPECT_EQ(page.player_member, (RankMember{1, 50, 1, 0}));

    EXPECT_EQ(other.Remove(set, 2), StoreStatus::kOk);
    EXPECT_EQ(store_->Remove(set, 2), StoreStatus::kNotFound);
    int64_t count = 0;
    ASSERT_EQ(store_->Count(set, &count), StoreStatus::kOk);
    EXPECT_EQ(count, 1);

    // A rebuild replaces the set: what the list lacks is gone.
    ASSERT_EQ(store_->Rebuild(set, {{3, 10, 9, 0}}), StoreStatus::kOk);
    EXPECT_EQ(All(other, set), (std::vector<RankMember>{{3, 10, 9, 0}}));
    EXPECT_EQ(other.Find(set, 1, nullptr, nullptr), StoreStatus::kNotFound);
    // A set of a period expires on its own; the all-time set does not.
    EXPECT_GT(Raw({"TTL", "pellumo:rank:{1:2:1700000000000:asc}:z"}).integer, 0);
    ASSERT_EQ(store_->Drop(set), StoreStatus::kOk);
    EXPECT_EQ(other.Present(set), StoreStatus::kNotPresent);
}

TEST_F(RedisRankStoreTest, ARestartedRedisHasNoSetPresentAndADownOneFailsEveryCall) {
    const RankSetId set{1, Period::kAllTime, 0, false};
    ASSERT_EQ(store_->Rebuild(set, {{1, 5, 1, 0}}), StoreStatus::kOk);
    redis_->Kill();
    RankPage page;
    EXPECT_EQ(store_->Read(set, RankRead{1, 0, 10}, &page), StoreStatus::kError);
    EXPECT_TRUE(page.members.empty());
    EXPECT_EQ(store_->Put(set, {1, 9, 2, 0}), StoreStatus::kError);
    EXPECT_EQ(store_->Rebuild(set, {{1, 9, 2, 0}}), StoreStatus::kError);
    ASSERT_TRUE(redis_->Restart(&error_)) << error_.message;
    // The old connections are gone with the old Redis; new ones log in again.
    EXPECT_TRUE(WaitFor([&] { return store_->Present(set) != StoreStatus::kError; }));
    EXPECT_EQ(store_->Present(set), StoreStatus::kNotPresent);
    EXPECT_EQ(store_->Put(set, {1, 9, 2, 0}), StoreStatus::kNotPresent);
    ASSERT_EQ(store_->Rebuild(set, {{1, 9, 2, 0}}), StoreStatus::kOk);
    EXPECT_EQ(All(*store_, set), (std::vector<RankMember>{{1, 9, 2, 0}}));

    std::string error;
    RedisRankOptions wrong = OptionsFor(*redis_);
    wrong.redis.password = "not-the-password";
    EXPECT_FALSE(RedisRankStore(wrong).Check(&error));
    EXPECT_NE(error.find("login refused"), std::string::npos) << error;
    EXPECT_EQ(error.find("not-the-password"), std::string::npos) << error;
}

// Redis forgets its scripts on a restart or SCRIPT FLUSH; every call sends
// the script again, a batch of puts too.
TEST_F(RedisRankStoreTest, CallsGoOnAfterRedisForgotTheScripts) {
    const RankSetId set{1, Period::kAllTime, 0, true};
    ASSERT_EQ(store_->Rebuild(set, {{1, 5, 1, 0}}), StoreStatus::kOk);
    Raw({"SCRIPT", "FLUSH"});
    EXPECT_EQ(store_->PutAll({{set, {2, 4, 2, 0}}, {set, {3, 6, 3, 0}}}),
              (std::vector<StoreStatus>{StoreStatus::kOk, StoreStatus::kOk}));
    Raw({"SCRIPT", "FLUSH"});
    EXPECT_EQ(store_->Put(set, {1, 3, 4, 0}), StoreStatus::kOk);
    Raw({"SCRIPT", "FLUSH"});
    EXPECT_EQ(All(*store_, set),
              (std::vector<RankMember>{{1, 3, 4, 0}, {2, 4, 2, 0}, {3, 6, 3, 0}}));
}

TEST_F(RedisRankStoreTest, AWriteWhoseOutcomeIsUnknownMakesTheSetNotPresent) {
    RedisRankOptions impatient = OptionsFor(*redis_);
    impatient.redis.command_timeout_ms = 100;
    RedisRankStore store(impatient);
    const RankSetId set{1, Period::kAllTime, 0, true};
    ASSERT_EQ(store.Rebuild(set, {{1, 5, 1, 0}}), StoreStatus::kOk);
    // Redis holds every write for a second: the put times out, yet Redis
    // carries it out later. Whether it did or not, the set is not trusted.
    Raw({"CLIENT", "PAUSE", "1000", "WRITE"});
    EXPECT_EQ(store.Put(set, {2, 4, 2, 0}), StoreStatus::kError);
    EXPECT_TRUE(WaitFor([&] { return store.Present(set) != StoreStatus::kError; }));
    EXPECT_EQ(store.Present(set), StoreStatus::kNotPresent);
    // The other server's own lease renewal may have met the pause as well.
    EXPECT_TRUE(WaitFor([&] { return store_->Present(set) != StoreStatus::kError; }));
    EXPECT_EQ(store_->Present(set), StoreStatus::kNotPresent);
}

TEST_F(RedisRankStoreTest, AServerThatStopsRenewingItsLeaseMakesEverySetNotPresent) {
    RedisRankStore watcher(OptionsFor(*redis_, 200));
    const RankSetId a{1, Period::kAllTime, 0, true};
    const RankSetId b{2, Period::kWeekly, 1'699'833'600'000, false};
    ASSERT_EQ(store_->Rebuild(a, {{1, 5, 1, 0}}), StoreStatus::kOk);
    ASSERT_EQ(store_->Rebuild(b, {{1, 5, 2, 0}}), StoreStatus::kOk);
    // A clean stop of a server ends its lease quietly.
    { RedisRankStore stopped(OptionsFor(*redis_, 200)); }
    // Live servers keep theirs: nothing is invalidated meanwhile.
    const auto leases = [&] { return Raw({"HLEN", "pellumo:rank:leases"}).integer; };
    EXPECT_TRUE(WaitFor([&] { return leases() == 2; }));
    EXPECT_EQ(store_->Present(a), StoreStatus::kOk);
    // A server killed mid-write leaves a lease nobody renews.
    Raw({"HSET", "pellumo:rank:leases", "killed-server", "1"});
    EXPECT_TRUE(WaitFor([&] { return store_->Present(a) == StoreStatus::kNotPresent; }));
    EXPECT_EQ(store_->Present(b), StoreStatus::kNotPresent);
    EXPECT_EQ(leases(), 2);
}

// The contract every rank store keeps, on one Redis for the whole run: each
// store gets keys of its own, so each starts empty.
std::unique_ptr<RankStore> NewRedisRankStore() {
    static ServerStartError error;
    static std::unique_ptr<RedisServer> redis = RedisServer::Start(&error);
    static int stores = 0;
    if (!redis) {
        ADD_FAILURE() << error.message;
        return nullptr;
    }
    RedisRankOptions options = OptionsFor(*redis);
    options.prefix = "contract" + std::to_string(++stores);
    return std::make_unique<RedisRankStore>(options);
}

INSTANTIATE_TEST_SUITE_P(Redis, RankStoreContract,
                         ::testing::Values(RankStoreFactory{"redis", NewRedisRankStore}),
                         ContractName<RankStore>);

}  // namespace
}  // namespace pellumo::server
