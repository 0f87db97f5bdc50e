// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/account_settings.h"
#include "server/accounts/attempt_limiter.h"
#include "server/accounts/mailer.h"
#include "server/base/clock.h"
#include "server/base/crypto.h"
#include "server/http/query.h"
#include "server/http/service_module.h"
#include "server/stores/account_store.h"

namespace pellumo::server {

struct AccountServiceOptions {
    common::AccountSettings settings;
    std::string secret;        // the screens' `securePassword`
    std::string login_secret;  // the login screen's `SecureKey`
    PasswordCost cost;
    int hash_concurrency = 8;
};

// Player accounts: registration, activation by an e-mailed code, login with
// a session token, password reset, details, deletion. Every request is a
// form-encoded POST answered in plain text: "1", an account record, or a
// message the game shows as it stands (kAccountMessages).
class AccountService final : public ServiceModule {
  public:
    AccountService(AccountStore& store, Mailer& mailer, AccountServiceOptions options, Clock clock);

    void Register(httplib::Server& http) override;
    Reply Handle(common::AccountRequest request, const Query& form, const std::string& address);

    static constexpr int kAccountFailures = 5;
    static constexpr int kAddressFailures = 20;
    static constexpr int64_t kFailureWindowMs = 10 * 60'000;
    static constexpr int64_t kCodeLifetimeMs = 15 * 60'000;
    static constexpr int64_t kSessionLifetimeMs = 90LL * 86'400'000;
    // Mails one address may be sent, and mail requests one client may make,
    // in the failure window.
    static constexpr int kMailsPerAccount = 5;
    static constexpr int kMailsPerAddress = 20;

  private:
    struct Session {
        SessionRow row;
        AccountRow account;
    };
    // The tries a request holds against the client's address and, once it is
    // known, the account: taken before anything is judged, so that requests
    // in parallel count each other, and given back unless the request fails.
    struct Tries {
        AttemptTry address, account;
        void Failed() {
            address.Keep();
            account.Keep();
        }
    };

    Reply CheckBanned(const Query& form, const std::string& address);
    Reply Login(const Query& form, const std::string& address);
    Reply Enrol(const Query& form, const std::string& address);
    Reply Activate(const Query& form, const std::string& address);
    Reply SendCode(const Query& form, const std::string& address, bool reset);
    Reply Delete(const Query& form, const std::string& address);
    Reply ResetPassword(const Query& form, const std::string& address);
    Reply Update(const Query& form, const std::string& address);
    Reply Refresh(const Query& form, const std::string& address);
    Reply Logout(const Query& form, const std::string& address);

    // What most requests begin with: the client's try, then the secret.
    std::optional<Reply> Refusal(const Query& form, const std::string& address, Tries& tries,
                                 const char* field = "secure", bool login_secret_too = false);
    bool SecretOk(const Query& form, const char* field, bool login_secret_too);
    // The session the token names, when it belongs to the account `id` (if
    // the form has one) and has not expired; otherwise nothing, and the
    // client's try is kept as a failure.
    std::optional<Session> SessionOf(const Query& form, Tries& tries, bool need_id);
    // A good code for `purpose`, found and not yet expired; nothing, with
    // the tries kept as failures (or the account's refused), otherwise.
    std::optional<CodeRow> FindCode(const Query& form, CodePurpose purpose, Tries& tries,
                                    Reply* refusal);
    std::optional<std::string> Issue(int64_t account, CodePurpose purpose);
    std::optional<std::string> OpenSession(int64_t account, const std::string& token = {});
    std::string Record(const char* status, const AccountRow& account, const std::string& token);
    void Mail(const AccountRow& account, CodePurpose purpose, const std::string& code);
    void MailAlreadyRegistered(const std::string& email);
    void ExpireNowAndThen(int64_t now);

    AccountStore& store_;
    Mailer& mailer_;
    AccountServiceOptions options_;
    Clock clock_;
    PasswordHasher hasher_;
    // Keyed with the service's secret: every process of one installation
    // has the same, so they count the same rows.
    AttemptLimiter account_failures_{store_, "account failures", options_.secret, kAccountFailures,
                                     kFailureWindowMs};
    AttemptLimiter address_failures_{store_, "address failures", options_.secret, kAddressFailures,
                                     kFailureWindowMs};
    AttemptLimiter account_mails_{store_, "account mails", options_.secret, kMailsPerAccount,
                                  kFailureWindowMs};
    AttemptLimiter address_mails_{store_, "address mails", options_.secret, kMailsPerAddress,
                                  kFailureWindowMs};
    // The mails registration sends are counted apart: were they counted with
    // the code requests, an address registered a moment ago would reach the
    // cap sooner than one nobody uses, and the cap would tell them apart.
    AttemptLimiter registration_mails_{store_, "registration mails", options_.secret,
                                       kMailsPerAccount, kFailureWindowMs};
    std::atomic<int64_t> next_expiry_ms_{0};
};

// Every message the service answers with, for the language files.
const std::vector<std::string>& AccountMessages();

}  // namespace pellumo::server
