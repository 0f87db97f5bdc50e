// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "server/accounts/attempt_limiter.h"
#include "server/base/clock.h"
#include "server/http/query.h"
#include "server/http/service_module.h"
#include "server/stores/account_store.h"
#include "server/stores/history_store.h"

namespace pellumo::server {

// Each account's finished games, for the same history on every device the
// player signs in on. The player is known by the session token the account
// service handed out at login, as for every other account request; a token
// that is wrong counts against the client's address as a failed login does.
//
//   POST common::kHistoryPutPath  token, games (lines of common/history_lines.h, at
//                         most common::kHistoryLinesPerRequest): "1"; a game whose id
//                         the account has is left as it is.
//   POST common::kHistoryGetPath  token, from (0 or more): "1\n<total>\n" and then the
//                         games from the from-th on, oldest first, at most
//                         kHistoryLinesPerRequest.
// A refused request gets a message as the account service words its own.

class HistoryService final : public ServiceModule {
  public:
    // The newest games an account keeps; older ones go as new ones arrive.
    static constexpr int64_t kMaxGames = 10000;
    static constexpr int kAddressFailures = 20;
    static constexpr int64_t kFailureWindowMs = 10 * 60'000;

    // `secret` keys the failure counts (the account service's own).
    HistoryService(AccountStore& accounts, HistoryStore& games, std::string secret, Clock clock);
    void Register(httplib::Server& http) override;

    Reply Put(const Query& form, const std::string& address);
    Reply Get(const Query& form, const std::string& address);

  private:
    // The account of the form's token, or a refusal.
    std::optional<int64_t> AccountOf(const Query& form, const std::string& address, Reply* refusal);

    AccountStore& accounts_;
    HistoryStore& games_;
    Clock clock_;
    AttemptLimiter address_failures_;
};

}  // namespace pellumo::server
