// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <mutex>

#include "server/stores/account_store.h"
#include "server/stores/history_store.h"

namespace pellumo::server {

// The accounts in memory, for tests of the service and of the store rules
// every back end must keep.
class MemoryAccountStore final : public AccountStore, public HistoryStore {
  public:
    StoreStatus Insert(AccountRow& row) override;
    std::optional<AccountRow> FindById(int64_t id) override;
    std::optional<AccountRow> FindByEmail(const std::string& email_key) override;
    StoreStatus Update(const AccountRow& row) override;
    bool Delete(int64_t id) override;
    bool PutCode(const CodeRow& row) override;
    std::optional<CodeRow> FindCode(const std::string& hash) override;
    bool TakeCode(const std::string& hash) override;
    bool PutSession(const SessionRow& row) override;
    std::optional<SessionRow> FindSession(const std::string& hash) override;
    bool DeleteSession(const std::string& hash) override;
    bool DeleteSessions(int64_t account, const std::string& keep) override;
    StoreStatus FindBan(const std::string& address) override;
    bool Ban(const std::string& address, int64_t now_ms) override;
    void Expire(int64_t now_ms) override;
    bool RecordAttempt(const std::string& key, int64_t at_ms) override;
    std::optional<int64_t> CountAttempts(const std::string& key, int64_t after_ms) override;
    bool RemoveAttempt(const std::string& key, int64_t at_ms) override;
    bool ClearAttempts(const std::string& key) override;
    void ForgetAttempts(int64_t before_ms) override;

    StoreStatus PutGames(int64_t account, const std::vector<common::HistoryLine>& games,
                         int64_t keep) override;
    std::optional<std::vector<common::HistoryLine>> Games(int64_t account, int64_t from,
                                                          int64_t count) override;
    std::optional<int64_t> CountGames(int64_t account) override;

  private:
    // Needs mutex_; the other account that has `row`'s name or address.
    StoreStatus Clash(const AccountRow& row) const;

    std::mutex mutex_;
    int64_t next_id_ = 1;
    std::map<int64_t, AccountRow> accounts_;
    // By account, then by (finished, id): the order the games are read in.
    std::map<int64_t, std::map<std::pair<int64_t, std::string>, common::HistoryLine>> games_;
    std::map<std::string, CodeRow> codes_;
    std::map<std::string, SessionRow> sessions_;
    std::map<std::string, int64_t> banned_;
    std::multimap<std::string, int64_t> attempts_;
};

}  // namespace pellumo::server
