#include "server/stores/rank_store.h"

namespace pellumo::server {

RankStatus RankStore::Read(const RankSetId& set, const RankRead& read, RankPage* page) {
    *page = RankPage{};
    RankStatus status = Count(set, &page->total);
    if (status != RankStatus::kOk) return status;
    if (read.player != 0) {
        status = Find(set, read.player, &page->player_member, &page->player_position);
        if (status == RankStatus::kNoMember) {
            page->player_position = -1;
        } else if (status != RankStatus::kOk) {
            return status;
        }
    }
    if (read.limit > 0 && read.offset >= 0) {
        status = Slice(set, read.offset, read.limit, &page->members);
        if (status != RankStatus::kOk) return status;
    }
    return RankStatus::kOk;
}

std::vector<RankStatus> RankStore::PutAll(const std::vector<RankPut>& puts) {
    std::vector<RankStatus> statuses;
    statuses.reserve(puts.size());
    for (const RankPut& put : puts) statuses.push_back(Put(put.set, put.member));
    return statuses;
}

}  // namespace pellumo::server
