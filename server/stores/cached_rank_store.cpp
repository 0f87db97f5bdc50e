// SPDX-License-Identifier: Apache-2.0
#include "server/stores/cached_rank_store.h"

namespace pellumo::server {

// Puts a read-through cache in front of the rank store behind `inner_`. A read is answered from
// `rows_` and `places_` while what they hold is recent and its set unwritten; otherwise it goes to
// the inner store and its result is kept. Each set has a version, 0 until its first write here,
// and each cached entry carries the version it was read under. Writes go to the inner store first
// and raise the version after, so older entries stop matching without being searched for.
uint64_t CachedRankStore::VersionLocked(const RankSetId& set) const {
    const auto it = versions_.find(set);
    return it == versions_.end() ? 0 : it->second;
}

// With `keep_ms_` at 1000, an entry read at 5000 is served at 5999 and no longer at 6000. A clock
// that has stepped back before `at_ms` makes it stale too, so it cannot outlive its time.
bool CachedRankStore::Fresh(int64_t at_ms, uint64_t version, const RankSetId& set,
                            int64_t now) const {
    return version == VersionLocked(set) && now >= at_ms && now - at_ms < keep_ms_;
}

void CachedRankStore::Changed(const RankSetId& set) {
    // After the write: a read that began before it and ends after it keeps
    // what it read under the old version, which no longer counts.
    std::lock_guard lock(mutex_);
    ++versions_[set];
}

StoreStatus CachedRankStore::Put(const RankSetId& set, const RankMember& member) {
    const StoreStatus status = inner_->Put(set, member);
    // Done whatever the status: forgetting too much costs only another read.
    Changed(set);
    return status;
}

std::vector<StoreStatus> CachedRankStore::PutAll(const std::vector<RankPut>& puts) {
    std::vector<StoreStatus> statuses = inner_->PutAll(puts);
    // A set named by several puts is raised several times, which does no harm, as versions are
    // compared for equality only.
    for (const RankPut& put : puts) Changed(put.set);
    return statuses;
}

StoreStatus CachedRankStore::Remove(const RankSetId& set, int64_t player) {
    const StoreStatus status = inner_->Remove(set, player);
    Changed(set);
    return status;
}

StoreStatus CachedRankStore::Rebuild(const RankSetId& set, std::vector<RankMember> members) {
    const StoreStatus status = inner_->Rebuild(set, std::move(members));
    Changed(set);
    return status;
}

StoreStatus CachedRankStore::Drop(const RankSetId& set) {
    const StoreStatus status = inner_->Drop(set);
    Changed(set);
    return status;
}

StoreStatus CachedRankStore::Read(const RankSetId& set, const RankRead& read, RankPage* page) {
    const int64_t now = clock_();
    const auto rows_key = std::make_tuple(set, read.offset, read.limit);
    const auto place_key = std::make_pair(set, read.player);
    uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        // Taken before the inner read: if this is 4 and a write makes it 5 meanwhile, the result
        // is stored under 4 and never served.
        version = VersionLocked(set);
        const auto rows = rows_.find(rows_key);
        const auto place = read.player != 0 ? places_.find(place_key) : places_.end();
        // Player 0 asks for rows alone. With a player, both parts must be fresh, or the whole page
        // is read again.
        if (rows != rows_.end() && Fresh(rows->second.at_ms, rows->second.version, set, now) &&
            (read.player == 0 || (place != places_.end() &&
                                  Fresh(place->second.at_ms, place->second.version, set, now)))) {
            page->members = rows->second.members;
            page->total = rows->second.total;
            page->player_position = -1;
            page->player_member = RankMember{};
            if (read.player != 0) {
                page->player_position = place->second.position;
                page->player_member = place->second.member;
            }
            return StoreStatus::kOk;
        }
    }
    // The mutex is not held here, so a slow store does not block hits; two misses at once both ask
    // it.
    const StoreStatus status = inner_->Read(set, read, page);
    if (status != StoreStatus::kOk) return status;
    std::lock_guard lock(mutex_);
    // A bounded memory: when full, everything goes and fills again.
    if (rows_.size() + places_.size() >= max_pages_) {
        rows_.clear();
        places_.clear();
    }
    rows_[rows_key] = Rows{page->members, page->total, now, version};
    if (read.player != 0)
        places_[place_key] = Place{page->player_position, page->player_member, now, version};
    return StoreStatus::kOk;
}

}  // namespace pellumo::server
