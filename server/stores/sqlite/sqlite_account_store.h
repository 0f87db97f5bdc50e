// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/stores/account_store.h"
#include "server/stores/history_store.h"
#include "server/stores/sqlite/sqlite_db.h"

namespace pellumo::server {

// The accounts in a SQLite file of their own, beside the score database. One
// connection behind a lock: account requests are few, and the time they take
// is the password hashing, which runs outside the store.
class SqliteAccountStore final : public AccountStore, public HistoryStore {
  public:
    // Null, with `error` filled in if given, when the file cannot be opened or set up. With `wal`
    // false the file's journal mode is left alone.
    static std::unique_ptr<SqliteAccountStore> Open(const std::string& path, bool wal,
                                                    std::string* error);

    StoreStatus Insert(AccountRow& row) override;
    std::optional<AccountRow> FindById(int64_t id) override;
    // Takes the key form of the address and compares it as given; nothing is normalised here.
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
    // `from` counts games to skip from the oldest, so positions shift when PutGames trims old
    // ones.
    std::optional<std::vector<common::HistoryLine>> Games(int64_t account, int64_t from,
                                                          int64_t count) override;
    std::optional<int64_t> CountGames(int64_t account) override;

  private:
    explicit SqliteAccountStore(std::unique_ptr<sqlite::Database> db) : db_(std::move(db)) {}
    // `sql` must be a string literal with ?1 as its only parameter, because Prepare caches by
    // address.
    std::optional<AccountRow> FindWhere(const char* sql, const std::string* text, int64_t id);
    // Expects mutex_ to be held already, unlike FindWhere.
    StoreStatus WriteOutcome(int rc);

    // Held for the whole of each operation, so that a cached statement, the change count, the last
    // rowid and the error message all belong to one caller. It is not recursive: a public method
    // must not call another while holding it.
    std::mutex mutex_;
    // Not null, as Open checks it before constructing the store.
    std::unique_ptr<sqlite::Database> db_;
};

}  // namespace pellumo::server
