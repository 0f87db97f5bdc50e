// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/stores/rank_store.h"
#include "server/stores/redis/redis_client.h"

namespace pellumo::server {

struct RedisRankOptions {
    RedisOptions redis;
    std::string prefix = "pellumo";  // of every key, so servers of two products can share one Redis
    // A server whose heartbeat is older than this is taken as gone: every set
    // is marked for a rebuild, since it may have died between a commit and
    // the update of its set.
    int lease_ms = 5000;
};

// Rank sets in Redis sorted sets, shared by every pellumo-server process
// that talks to the same Redis.
//
// Per set three keys: the sorted set, a hash from player to member, and a
// "present" marker. A member is fixed-width hexadecimal text: sequence, then
// player, then the time shown on pages. Redis orders equal scores by member
// bytes, so the tie-break is the sequence, then the player, exactly; the
// score itself is the sorted-set score, negated on higher-is-better boards,
// and exact because scores are held to +-2^53 (a double's integers).
//
// Redis keeps nothing that is not in the durable rows, so what matters is
// never to serve a set that lacks a committed write:
// - A set is present only while its marker equals the generation counter;
//   an empty Redis (restarted, flushed) has no markers, so every set reads
//   as not present and is rebuilt from the durable rows.
// - A write that fails (Redis down, a broken connection: it may or may not
//   have been applied) leaves the set owed: this process takes the marker
//   away before it uses the set again, and fails every call on it until
//   it could.
// - Each process renews a lease in Redis every lease_ms / 4. One that stops
//   (killed, frozen, cut off from Redis) may have committed writes it never
//   put; whoever finds its lease run out bumps the generation, which makes
//   every set not present at once.
// Every read checks the marker in the same script that reads the set, so a
// set is never read after it was invalidated.
class RedisRankStore final : public RankStore {
  public:
    explicit RedisRankStore(RedisRankOptions options);
    ~RedisRankStore() override;

    // One round trip to Redis with the configured login; false with a
    // reason (which never quotes the password).
    bool Check(std::string* error);
    // Makes every set not present, for a rebuild from the durable rows.
    bool InvalidateAll(std::string* error);

    bool Shared() const override { return true; }
    bool Answering() const override { return client_.Answering(); }
    StoreStatus Present(const RankSetId& set) override;
    StoreStatus Put(const RankSetId& set, const RankMember& member) override;
    std::vector<StoreStatus> PutAll(const std::vector<RankPut>& puts) override;
    StoreStatus Remove(const RankSetId& set, int64_t player) override;
    StoreStatus Find(const RankSetId& set, int64_t player, RankMember* member,
                     int64_t* position) override;
    std::vector<StoreStatus> FindAll(const std::vector<RankSetId>& sets, int64_t player,
                                     std::vector<RankMember>* members) override;
    StoreStatus Slice(const RankSetId& set, int64_t offset, int64_t count,
                      std::vector<RankMember>* members) override;
    StoreStatus Count(const RankSetId& set, int64_t* count) override;
    StoreStatus Rebuild(const RankSetId& set, std::vector<RankMember> members) override;
    StoreStatus Drop(const RankSetId& set) override;
    StoreStatus Read(const RankSetId& set, const RankRead& read, RankPage* page) override;

  private:
    struct Keys;
    Keys KeysOf(const RankSetId& set) const;
    // EVALSHA, and EVAL when Redis does not know the script (after a restart).
    static std::vector<std::string> ScriptCommand(const std::string& sha,
                                                  const std::vector<std::string>& keys,
                                                  const std::vector<std::string>& args);
    // The commands (EVALSHA of `body`) in one trip; those Redis no longer
    // knows the script for are sent again with the script itself.
    bool RunScripts(const std::string& body, std::vector<std::vector<std::string>> commands,
                    std::vector<RedisValue>* replies, std::string* error);
    bool Script(const std::string& body, const std::string& sha,
                const std::vector<std::string>& keys, const std::vector<std::string>& args,
                RedisValue* reply, std::string* error);
    // Takes the markers of owed sets away; false while that fails.
    bool SettleOwed(const RankSetId* only);
    void Owe(const RankSetId& set);
    void Heartbeat();
    void HeartbeatLoop();
    void LogProblem(const std::string& what);

    RedisRankOptions options_;
    RedisClient client_;
    std::string writer_id_;

    std::mutex owed_mutex_;
    std::set<RankSetId> owed_;

    std::mutex heartbeat_mutex_;
    std::condition_variable heartbeat_cv_;
    bool stopping_ = false;
    bool registered_ = false;
    std::thread heartbeat_;

    std::mutex log_mutex_;
    std::string last_problem_;
};

}  // namespace pellumo::server
