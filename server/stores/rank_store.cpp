// SPDX-License-Identifier: Apache-2.0
#include "server/stores/rank_store.h"

namespace pellumo::server {

// Builds the batch calls of a rank store out of its single ones. A page is put together from
// Count, Find and Slice as separate calls, so while others write, its total, position and rows can
// come from different moments. The list calls go on after a failure and keep one status per input.
StoreStatus RankStore::Read(const RankSetId& set, const RankRead& read, RankPage* page) {
    *page = RankPage{};
    StoreStatus status = Count(set, &page->total);
    if (status != StoreStatus::kOk) return status;
    if (read.player != 0) {
        status = Find(set, read.player, &page->player_member, &page->player_position);
        if (status == StoreStatus::kNotFound) {
            // Find may have left something in the position, so it is set back to -1.
            page->player_position = -1;
        } else if (status != StoreStatus::kOk) {
            return status;
        }
    }
    if (read.limit > 0 && read.offset >= 0) {
        status = Slice(set, read.offset, read.limit, &page->members);
        if (status != StoreStatus::kOk) return status;
    }
    return StoreStatus::kOk;
}

std::vector<StoreStatus> RankStore::PutAll(const std::vector<RankPut>& puts) {
    std::vector<StoreStatus> statuses;
    statuses.reserve(puts.size());
    for (const RankPut& put : puts) statuses.push_back(Put(put.set, put.member));
    return statuses;
}

std::vector<StoreStatus> RankStore::FindAll(const std::vector<RankSetId>& sets, int64_t player,
                                            std::vector<RankMember>* members) {
    std::vector<StoreStatus> statuses;
    statuses.reserve(sets.size());
    members->assign(sets.size(), RankMember{});
    // No position is asked for, so an implementation's Find has to accept a null one.
    for (size_t i = 0; i < sets.size(); ++i)
        statuses.push_back(Find(sets[i], player, &(*members)[i], nullptr));
    return statuses;
}

}  // namespace pellumo::server
