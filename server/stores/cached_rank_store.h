// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "server/base/clock.h"
#include "server/stores/rank_store.h"

namespace pellumo::server {

// Pages read from a shared rank store, kept for `keep_ms` in this process, so
// that players asking for the same page do not each cost the store a trip
// (one Redis thread serves every server of a cluster). A page's rows and a
// player's own place are kept apart: the top rows are asked for by many,
// each place by one.
//
// What a player can see: a write through this process shows at once (it
// forgets every page of its set); one through another process shows here up
// to `keep_ms` later. Behind a proxy that spreads requests, a player's next
// page may come from another process and miss the score just sent for that
// long.
class CachedRankStore final : public RankStore {
  public:
    CachedRankStore(std::unique_ptr<RankStore> inner, Clock clock, int64_t keep_ms,
                    size_t max_pages = 20'000)
        : inner_(std::move(inner)),
          clock_(std::move(clock)),
          keep_ms_(keep_ms),
          max_pages_(max_pages) {}

    bool Shared() const override { return inner_->Shared(); }
    bool Answering() const override { return inner_->Answering(); }
    StoreStatus Present(const RankSetId& set) override { return inner_->Present(set); }
    StoreStatus Put(const RankSetId& set, const RankMember& member) override;
    std::vector<StoreStatus> PutAll(const std::vector<RankPut>& puts) override;
    StoreStatus Remove(const RankSetId& set, int64_t player) override;
    StoreStatus Find(const RankSetId& set, int64_t player, RankMember* member,
                     int64_t* position) override {
        return inner_->Find(set, player, member, position);
    }
    std::vector<StoreStatus> FindAll(const std::vector<RankSetId>& sets, int64_t player,
                                     std::vector<RankMember>* members) override {
        return inner_->FindAll(sets, player, members);
    }
    StoreStatus Slice(const RankSetId& set, int64_t offset, int64_t count,
                      std::vector<RankMember>* members) override {
        return inner_->Slice(set, offset, count, members);
    }
    StoreStatus Count(const RankSetId& set, int64_t* count) override {
        return inner_->Count(set, count);
    }
    StoreStatus Rebuild(const RankSetId& set, std::vector<RankMember> members) override;
    StoreStatus Drop(const RankSetId& set) override;
    StoreStatus Read(const RankSetId& set, const RankRead& read, RankPage* page) override;

  private:
    struct Rows {
        std::vector<RankMember> members;
        int64_t total = 0;
        int64_t at_ms = 0;
        uint64_t version = 0;
    };
    struct Place {
        int64_t position = -1;
        RankMember member;
        int64_t at_ms = 0;
        uint64_t version = 0;
    };
    // Every page of the set kept so far is forgotten.
    void Changed(const RankSetId& set);
    uint64_t VersionLocked(const RankSetId& set) const;
    bool Fresh(int64_t at_ms, uint64_t version, const RankSetId& set, int64_t now) const;

    std::unique_ptr<RankStore> inner_;
    Clock clock_;
    const int64_t keep_ms_;
    const size_t max_pages_;
    std::mutex mutex_;
    std::map<RankSetId, uint64_t> versions_;
    std::map<std::tuple<RankSetId, int64_t, int64_t>, Rows> rows_;  // set, offset, limit
    std::map<std::pair<RankSetId, int64_t>, Place> places_;         // set, player
};

}  // namespace pellumo::server
