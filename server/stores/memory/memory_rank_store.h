// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "server/base/flat_tables.h"
#include "server/stores/memory/rank_index.h"
#include "server/stores/rank_store.h"

namespace pellumo::server {

// Rank sets in this process's memory, over RankIndex: a rank or a page costs
// a few cache misses whatever the number of players. What the SQLite back end
// uses, and the services' tests. Never fails.
class MemoryRankStore final : public RankStore {
  public:
    bool Shared() const override { return false; }
    StoreStatus Present(const RankSetId& set) override;
    StoreStatus Put(const RankSetId& set, const RankMember& member) override;
    StoreStatus Remove(const RankSetId& set, int64_t player) override;
    StoreStatus Find(const RankSetId& set, int64_t player, RankMember* member,
                     int64_t* position) override;
    StoreStatus Slice(const RankSetId& set, int64_t offset, int64_t count,
                      std::vector<RankMember>* members) override;
    StoreStatus Count(const RankSetId& set, int64_t* count) override;
    StoreStatus Rebuild(const RankSetId& set, std::vector<RankMember> members) override;
    StoreStatus Drop(const RankSetId& set) override;
    StoreStatus Read(const RankSetId& set, const RankRead& read, RankPage* page) override;

  private:
    struct Stored {
        int64_t score = 0;
        int64_t seq = 0;
        int64_t achieved_ms = 0;
        bool present = false;  // IdTable never deletes: a removed member stays as absent
    };
    struct Set {
        bool lower_is_better = true;
        std::shared_mutex mutex;
        RankIndex index;
        IdTable<Stored> members;  // by player
        RankKey KeyOf(int64_t player, const Stored& s) const {
            return RankKey{lower_is_better ? s.score : -s.score, s.seq, player};
        }
        RankMember MemberOf(const RankKey& key) const {
            const Stored* stored = members.Find(key.player);
            return RankMember{key.player, lower_is_better ? key.order : -key.order, key.seq,
                              stored ? stored->achieved_ms : 0};
        }
    };
    std::shared_ptr<Set> Get(const RankSetId& set);

    std::mutex sets_mutex_;
    std::map<RankSetId, std::shared_ptr<Set>> sets_;
};

}  // namespace pellumo::server
