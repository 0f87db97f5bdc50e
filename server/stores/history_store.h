// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/history_lines.h"
#include "server/stores/store_status.h"

namespace pellumo::server {

// The finished games of each account, one row a game keyed by the account and
// the id the playing device gave it. Kept by the account store beside the
// accounts, so that deleting an account deletes its games in the same step.
class HistoryStore {
  public:
    virtual ~HistoryStore() = default;

    // Adds the games whose id the account does not have yet, all or none;
    // those it has stay as they are. Then only the newest `keep` stay. kOk
    // also when every one was known; kNotFound without the account.
    virtual StoreStatus PutGames(int64_t account, const std::vector<common::HistoryLine>& games,
                                 int64_t keep) = 0;
    // The account's games in the order they were finished (ties by id),
    // `count` of them from the `from`-th on; nullopt when the store failed.
    virtual std::optional<std::vector<common::HistoryLine>> Games(int64_t account, int64_t from,
                                                                  int64_t count) = 0;
    virtual std::optional<int64_t> CountGames(int64_t account) = 0;
};

}  // namespace pellumo::server
