// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/stores/store_status.h"

namespace pellumo::server {

// Where the accounts live. Rows in, rows out: every rule about accounts
// (which code is good, who may change what) is the service's, so that a back
// end for a database server only has to keep rows.

struct AccountRow {
    int64_t id = 0;
    std::string email;          // as the player typed it
    std::string email_key;      // unique: the address in lower case
    std::string username;       // as typed
    std::string username_key;   // unique: the name in lower case
    std::string password_hash;  // crypto_pwhash_str
    std::string first_name, last_name, country;
    int64_t age = 0;
    int64_t sex = 0;
    bool activated = false;
    std::string platform, app;
    int64_t created_ms = 0;
};

enum class CodePurpose { kActivate = 1, kDelete = 2, kReset = 3 };

struct CodeRow {
    std::string hash;  // of the code; the code itself is never stored
    int64_t account = 0;
    CodePurpose purpose = CodePurpose::kActivate;
    int64_t expires_ms = 0;
};

struct SessionRow {
    std::string hash;  // of the token
    int64_t account = 0;
    int64_t expires_ms = 0;
};

class AccountStore {
  public:
    virtual ~AccountStore() = default;

    // Sets row.id on kOk; kNameTaken or kEmailTaken when another account has
    // the name or the address.
    virtual StoreStatus Insert(AccountRow& row) = 0;
    virtual std::optional<AccountRow> FindById(int64_t id) = 0;
    virtual std::optional<AccountRow> FindByEmail(const std::string& email_key) = 0;
    // Writes the details, the address, the password hash and the activation
    // flag of row.id; kNotFound when there is no such account.
    virtual StoreStatus Update(const AccountRow& row) = 0;
    // The account with its codes and sessions.
    virtual bool Delete(int64_t id) = 0;

    // Replaces any code of the same account and purpose.
    virtual bool PutCode(const CodeRow& row) = 0;
    virtual std::optional<CodeRow> FindCode(const std::string& hash) = 0;
    // True for the one caller that removed it: a code works once even when
    // two requests bring it at the same moment.
    virtual bool TakeCode(const std::string& hash) = 0;

    virtual bool PutSession(const SessionRow& row) = 0;
    virtual std::optional<SessionRow> FindSession(const std::string& hash) = 0;
    virtual bool DeleteSession(const std::string& hash) = 0;
    // Every session of the account except `keep` (empty: all).
    virtual bool DeleteSessions(int64_t account, const std::string& keep) = 0;

    // Addresses refused by the ban check: kOk when `address` is banned,
    // kNotFound when it is not.
    virtual StoreStatus FindBan(const std::string& address) = 0;
    virtual bool Ban(const std::string& address, int64_t now_ms) = 0;

    // Removes expired codes and sessions.
    virtual void Expire(int64_t now_ms) = 0;

    // Failed tries (of a login, a code, a secret) by key, kept here so that
    // every process on the same database counts the same tries. A key is a
    // hash, never an address in the clear. Each is one statement, atomic
    // against other processes, and what it wrote is seen by every process
    // once it returns: a try recorded and then counted is counted by every
    // other try that counts after it (AttemptLimiter::Take relies on that).
    virtual bool RecordAttempt(const std::string& key, int64_t at_ms) = 0;
    // The key's tries made after `after_ms`; nothing when the store failed.
    virtual std::optional<int64_t> CountAttempts(const std::string& key, int64_t after_ms) = 0;
    // One of the key's tries made at `at_ms`, if there is one: tries of one
    // key and time are alike, and of callers removing them at once each
    // removes one of its own. False only when the store failed.
    virtual bool RemoveAttempt(const std::string& key, int64_t at_ms) = 0;
    virtual bool ClearAttempts(const std::string& key) = 0;
    // Removes every try made at or before `before_ms`.
    virtual void ForgetAttempts(int64_t before_ms) = 0;
};

}  // namespace pellumo::server
