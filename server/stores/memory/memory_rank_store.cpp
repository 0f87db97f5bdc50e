// SPDX-License-Identifier: Apache-2.0
#include "server/stores/memory/memory_rank_store.h"

#include <algorithm>

namespace pellumo::server {

// Keeps two views of a rank set that must agree: a table from player to stored values, and an
// ordered index of keys derived from those values. Get copies the shared pointer under sets_mutex_
// and releases that lock before the caller takes the set's own mutex, shared for reads and
// exclusive for Put and Remove. Holding the pointer keeps a set alive while Rebuild or Drop
// changes the map. Rebuild is what creates a set; without it the calls other than Rebuild and Drop
// return kNotPresent.
std::shared_ptr<MemoryRankStore::Set> MemoryRankStore::Get(const RankSetId& set) {
    std::lock_guard lock(sets_mutex_);
    auto it = sets_.find(set);
    return it == sets_.end() ? nullptr : it->second;
}

StoreStatus MemoryRankStore::Present(const RankSetId& set) {
    return Get(set) ? StoreStatus::kOk : StoreStatus::kNotPresent;
}

StoreStatus MemoryRankStore::Put(const RankSetId& id, const RankMember& member) {
    auto set = Get(id);
    if (!set) return StoreStatus::kNotPresent;
    std::unique_lock lock(set->mutex);
    const Stored* old = set->members.Find(member.player);
    if (old && old->present) {
        // An equal seq counts as already applied: with 7 stored, 5 and 7 change nothing and 8
        // replaces it.
        if (member.seq <= old->seq) return StoreStatus::kOk;  // older than what is there
        // The old key can only be derived from the old values, so it must go before the table
        // entry is overwritten; otherwise the index would hold two keys for one player.
        set->index.Erase(set->KeyOf(member.player, *old));
    }
    const Stored now{member.score, member.seq, member.achieved_ms, true};
    set->index.Insert(set->KeyOf(member.player, now));
    set->members.Put(member.player, now);
    return StoreStatus::kOk;
}

StoreStatus MemoryRankStore::Remove(const RankSetId& id, int64_t player) {
    auto set = Get(id);
    if (!set) return StoreStatus::kNotPresent;
    std::unique_lock lock(set->mutex);
    const Stored* old = set->members.Find(player);
    if (!old || !old->present) return StoreStatus::kNotFound;
    set->index.Erase(set->KeyOf(player, *old));
    // This clears seq along with the rest, so a later Put for the player is accepted whatever its
    // seq.
    set->members.Put(player, Stored{});
    return StoreStatus::kOk;
}

StoreStatus MemoryRankStore::Find(const RankSetId& id, int64_t player, RankMember* member,
                                  int64_t* position) {
    auto set = Get(id);
    if (!set) return StoreStatus::kNotPresent;
    std::shared_lock lock(set->mutex);
    const Stored* found = set->members.Find(player);
    if (!found || !found->present) return StoreStatus::kNotFound;
    const RankKey key = set->KeyOf(player, *found);
    if (member) *member = set->MemberOf(key);
    // Positions count from zero: the first key in the set's order has nothing before it.
    if (position) *position = int64_t(set->index.CountBefore(key));
    return StoreStatus::kOk;
}

StoreStatus MemoryRankStore::Slice(const RankSetId& id, int64_t offset, int64_t count,
                                   std::vector<RankMember>* members) {
    members->clear();
    auto set = Get(id);
    if (!set) return StoreStatus::kNotPresent;
    // Must precede the casts to size_t below, which would turn -1 into a huge offset.
    if (offset < 0 || count <= 0) return StoreStatus::kOk;
    std::shared_lock lock(set->mutex);
    for (const RankKey& key : set->index.Slice(size_t(offset), size_t(count)))
        members->push_back(set->MemberOf(key));
    return StoreStatus::kOk;
}

StoreStatus MemoryRankStore::Count(const RankSetId& id, int64_t* count) {
    auto set = Get(id);
    if (!set) return StoreStatus::kNotPresent;
    std::shared_lock lock(set->mutex);
    *count = int64_t(set->index.size());
    return StoreStatus::kOk;
}

StoreStatus MemoryRankStore::Read(const RankSetId& id, const RankRead& read, RankPage* page) {
    *page = RankPage{};
    auto set = Get(id);
    if (!set) return StoreStatus::kNotPresent;
    // One lock for the whole page, so its parts agree with each other.
    std::shared_lock lock(set->mutex);
    page->total = int64_t(set->index.size());
    // Player 0 asks for no player. One that is not in the set leaves the player fields at their
    // defaults, and the page is still kOk.
    if (read.player != 0) {
        const Stored* found = set->members.Find(read.player);
        if (found && found->present) {
            const RankKey key = set->KeyOf(read.player, *found);
            page->player_member = set->MemberOf(key);
            page->player_position = int64_t(set->index.CountBefore(key));
        }
    }
    if (read.limit > 0 && read.offset >= 0) {
        for (const RankKey& key : set->index.Slice(size_t(read.offset), size_t(read.limit)))
            page->members.push_back(set->MemberOf(key));
    }
    return StoreStatus::kOk;
}

StoreStatus MemoryRankStore::Rebuild(const RankSetId& id, std::vector<RankMember> members) {
    auto set = std::make_shared<Set>();
    // Has to be set before the first KeyOf, which negates scores when higher is better: 500 is
    // keyed as -500 and so sorts ahead of 400.
    set->lower_is_better = id.lower_is_better;
    std::vector<RankKey> keys;
    keys.reserve(members.size());
    set->members.Reserve(members.size());
    for (const RankMember& m : members) {
        const Stored stored{m.score, m.seq, m.achieved_ms, true};
        keys.push_back(set->KeyOf(m.player, stored));
        set->members.Put(m.player, stored);
    }
    // Assign takes its input as already ascending.
    std::sort(keys.begin(), keys.end());
    set->index.Assign(std::move(keys));
    // The new set was filled without a lock because no other thread could reach it yet; only the
    // swap into the map needs one.
    std::lock_guard lock(sets_mutex_);
    sets_[id] = std::move(set);
    return StoreStatus::kOk;
}

StoreStatus MemoryRankStore::Drop(const RankSetId& id) {
    std::lock_guard lock(sets_mutex_);
    sets_.erase(id);
    return StoreStatus::kOk;
}

}  // namespace pellumo::server
