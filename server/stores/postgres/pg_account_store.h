// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "server/stores/account_store.h"
#include "server/stores/history_store.h"
#include "server/stores/postgres/pg_db.h"

namespace pellumo::server {

// The accounts in PostgreSQL, shared by every server process: the unique
// constraints keep names and addresses unique whichever process registers.
// Their finished games are rows beside them that go when the account goes.
class PgAccountStore final : public AccountStore, public HistoryStore {
  public:
    // The pool is borrowed, not owned, and must outlive the store. It is also the store's only
    // state, and each call leases its own connection, so threads can share one store; a call may
    // block while all connections are in use.
    explicit PgAccountStore(pg::Pool& pool) : pool_(pool) {}

    // On kOk the new id is written into `row`, which is why it is not const.
    StoreStatus Insert(AccountRow& row) override;
    std::optional<AccountRow> FindById(int64_t id) override;
    // Compares with the stored email_key, not with the email column, so the caller passes the key
    // form.
    std::optional<AccountRow> FindByEmail(const std::string& email_key) override;
    StoreStatus Update(const AccountRow& row) override;
    bool Delete(int64_t id) override;
    bool PutCode(const CodeRow& row) override;
    std::optional<CodeRow> FindCode(const std::string& hash) override;
    // True for the one caller that removed the code, so acting only on true makes a code work
    // once.
    bool TakeCode(const std::string& hash) override;
    bool PutSession(const SessionRow& row) override;
    std::optional<SessionRow> FindSession(const std::string& hash) override;
    bool DeleteSession(const std::string& hash) override;
    // Ends the account's sessions except the one whose hash equals `keep`.
    bool DeleteSessions(int64_t account, const std::string& keep) override;
    StoreStatus FindBan(const std::string& address) override;
    bool Ban(const std::string& address, int64_t now_ms) override;
    void Expire(int64_t now_ms) override;
    bool RecordAttempt(const std::string& key, int64_t at_ms) override;
    std::optional<int64_t> CountAttempts(const std::string& key, int64_t after_ms) override;
    bool RemoveAttempt(const std::string& key, int64_t at_ms) override;
    bool ClearAttempts(const std::string& key) override;
    void ForgetAttempts(int64_t before_ms) override;

    // kNotFound when the account does not exist; ids already stored are left unchanged and do not
    // cause an error.
    StoreStatus PutGames(int64_t account, const std::vector<common::HistoryLine>& games,
                         int64_t keep) override;
    std::optional<std::vector<common::HistoryLine>> Games(int64_t account, int64_t from,
                                                          int64_t count) override;
    std::optional<int64_t> CountGames(int64_t account) override;

  private:
    pg::Pool& pool_;
};

}  // namespace pellumo::server
