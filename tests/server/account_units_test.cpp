// SPDX-License-Identifier: Apache-2.0
// The pieces of the account service that need no server: the failure
// counter, codes, the account settings, and HTTPS with a certificate of the
// test's own.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/account_settings.h"
#include "server/accounts/attempt_limiter.h"
#include "server/base/crypto.h"
#include "server/server_app.h"
#include "server/stores/memory/memory_account_store.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// Time is passed in as a plain number, so the test moves through the window of 1000 without
// waiting. With a limit of 3, the tries at 0, 100 and 200 fill the count of "a" and a fourth is
// refused, while "b" still has its own room.
TEST(AttemptLimiter, LocksAtTheLimitAndOpensWhenTheOldestFailureLeavesTheWindow) {
    MemoryAccountStore store;
    AttemptLimiter limiter(store, "failures", "secret", 3, 1000);
    for (int64_t at : {0, 100, 200}) EXPECT_TRUE(limiter.Take("a", at)) << at;
    EXPECT_FALSE(limiter.Take("a", 200));
    EXPECT_TRUE(limiter.Take("b", 200));
    // Refused tries are not counted, however many.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(limiter.Take("a", 999));
    // At 999 the try at 0 still counted; at 1000 it is exactly one window old and no longer does.
    // The tries at 100 and 200 remain, so this one is the third and the next is refused again.
    EXPECT_TRUE(limiter.Take("a", 1000));  // the try at 0 has aged
    EXPECT_FALSE(limiter.Take("a", 1000));
    // A try given back leaves room for one more, and only one.
    limiter.GiveBack("a", 1000);
    EXPECT_TRUE(limiter.Take("a", 1000));
    EXPECT_FALSE(limiter.Take("a", 1000));
    limiter.Clear("a");
    EXPECT_TRUE(limiter.Take("a", 1000));
    // A failure recorded without asking counts all the same.
    limiter.Fail("a", 1000);
    limiter.Fail("a", 1000);
    EXPECT_FALSE(limiter.Take("a", 1000));
    // The try taken after Clear and the two failures make three. The refused Take just above adds
    // nothing to the store.
    EXPECT_EQ(store.CountAttempts(limiter.StoredKey("a"), 0), 3);
}

// Each AttemptTry lives in a block of its own, because its destructor is what gives the try back.
// The counts are read from the store after the block has closed.
TEST(AttemptLimiter, AHeldTryIsGivenBackUnlessKeptOrCleared) {
    MemoryAccountStore store;
    AttemptLimiter limiter(store, "failures", "secret", 2, 1000);
    const std::string key = limiter.StoredKey("a");
    {
        AttemptTry given_back;
        ASSERT_TRUE(given_back.Take(limiter, "a", 10));
        EXPECT_EQ(store.CountAttempts(key, 0), 1) << "counted while it is held";
    }
    EXPECT_EQ(store.CountAttempts(key, 0), 0);
    {
        AttemptTry kept;
        ASSERT_TRUE(kept.Take(limiter, "a", 10));
        kept.Keep();
    }
    EXPECT_EQ(store.CountAttempts(key, 0), 1);
    {
        // The try kept at 10 still counts, so held takes the second and last place of the limit of
        // 2 and refused gets none. Clear then removes both, including the one that was kept by an
        // earlier AttemptTry.
        AttemptTry refused, held;
        ASSERT_TRUE(held.Take(limiter, "a", 20));
        EXPECT_FALSE(refused.Take(limiter, "a", 20));
        held.Clear();
    }
    EXPECT_EQ(store.CountAttempts(key, 0), 0) << "cleared with the key's other tries";
}

// A limit of 1 makes sharing visible at once: after a single failure, a refused Take means the
// same count and a granted one means a separate count.
TEST(AttemptLimiter, KindsAndSecretsKeepTheirCountsApartAndNoKeyIsStoredInTheClear) {
    MemoryAccountStore store;
    AttemptLimiter failures(store, "failures", "secret", 1, 1000);
    AttemptLimiter mails(store, "mails", "secret", 1, 1000);
    AttemptLimiter other_secret(store, "failures", "another secret", 1, 1000);
    AttemptLimiter same(store, "failures", "secret", 1, 1000);
    failures.Fail("anna@example.com", 0);
    // The count lives in the store under a key made from kind, secret and name, so two limiter
    // objects that agree on all three see each other's failures.
    EXPECT_FALSE(same.Take("anna@example.com", 0)) << "another process of one installation";
    EXPECT_TRUE(mails.Take("anna@example.com", 0));
    EXPECT_TRUE(other_secret.Take("anna@example.com", 0));
    const std::string stored = failures.StoredKey("anna@example.com");
    EXPECT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored.find("anna"), std::string::npos);
    // The failure was recorded at time 0, so the count is asked from -1 to be sure to take it in.
    EXPECT_EQ(store.CountAttempts(stored, -1), 1);
}

TEST(AccountCodes, AreRandomAndReadTheWayPeopleTypeThem) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = NewCode();
        ASSERT_EQ(code.size(), 12u);
        // A fresh code is already in normal form. Otherwise a code compared after normalising
        // could differ from the one handed out.
        EXPECT_EQ(NormaliseCode(code), code);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(ShowCode("0123456789AB"), "0123-4567-89AB");
    // Blanks at the ends and dashes are dropped, letters become upper case, and look-alikes turn
    // into digits: o reads as 0, i and l as 1. So "o1il" becomes "0111".
    EXPECT_EQ(NormaliseCode(" o1il-4567-89ab "), "0111456789AB");
    // These are refused for being empty, for 11 or 13 characters instead of 12, or for a character
    // outside the alphabet. The row of U has the right length, so only the letter itself can fail
    // it.
    for (const char* bad :
         {"", "0123-4567-89A", "0123-4567-89ABC", "0123-4567-89A!", "UUUUUUUUUUUU"})
        EXPECT_FALSE(NormaliseCode(bad)) << bad;
    EXPECT_EQ(NewToken().size(), 64u);
    EXPECT_NE(NewToken(), NewToken());
}

TEST(AccountSettings, ReadFromTheSharedFileWithClearErrors) {
    common::Config config;
    ASSERT_TRUE(config
                    .Parse("account_min_age = 12\naccount_max_age = 99\naccount_min_password = 10\n"
                           "account_country_required = on\naccount_login_path = /a/login.php\n")
                    .ok());
    common::AccountSettings s;
    EXPECT_EQ(common::ReadAccountSettings(config, s), "");
    EXPECT_EQ(s.minAge, 12);
    EXPECT_EQ(s.maxAge, 99);
    EXPECT_EQ(s.minPassword, 10);
    EXPECT_TRUE(s.countryRequierd);
    // No line above sets this one or the next, so both checks pin the defaults.
    EXPECT_FALSE(s.nameRequierd);
    EXPECT_TRUE(s.ActiveFromEmail);
    EXPECT_EQ(s.Path(common::AccountRequest::kLogin), "/a/login.php");
    // Every text here is well formed for Config, as the Parse check shows, so the error has to
    // come from ReadAccountSettings. Ages 50 and 20, for instance, are good numbers that fail only
    // when compared with each other.
    for (const char* bad :
         {"account_min_age = 50\naccount_max_age = 20\n", "account_min_password = 0\n",
          "account_login_path = ../x\n", "account_refresh_path = /gas_php/account/login.php\n",
          "account_name_required = maybe\n"}) {
        common::Config c;
        ASSERT_TRUE(c.Parse(bad).ok());
        common::AccountSettings t;
        EXPECT_NE(common::ReadAccountSettings(c, t), "") << bad;
    }
}

// A self-signed certificate for 127.0.0.1, written as two PEM files.
void WriteCertificate(const fs::path& cert, const fs::path& key) {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Both validity times are offsets in seconds from now, so the certificate holds for one hour
    // from the moment it is written.
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    // This pointer belongs to the certificate and is not freed here. Entries added through it
    // change the subject in place.
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name and the key signs itself, which makes the certificate
    // self-signed.
    X509_set_issuer_name(x509, name);
    // Signing comes last because the signature covers all the fields set above; a later change
    // would break it.
    X509_sign(x509, pkey, EVP_sha256());
    FILE* f = std::fopen(cert.c_str(), "w");
    PEM_write_X509(f, x509);
    std::fclose(f);
    f = std::fopen(key.c_str(), "w");
    // With no cipher given the key is written unencrypted, so loading it needs no passphrase.
    PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x509);
    EVP_PKEY_free(pkey);
}

TEST(ServerTls, ServesHttpsWithTheConfiguredFilesAndRefusesBadOnes) {
    const fs::path dir = fs::temp_directory_path() / ("pellumo-tls-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteCertificate(dir / "cert.pem", dir / "key.pem");
    ServerOptions options;
    options.database = dir / "pellumo-server.db";
    options.score_key = "test-score-key-0123456789";
    options.guest_secret = "test-guest-secret-0123456789";
    options.account_secret = "test-account-secret-0123456789";
    options.account_login_secret = "test-login-secret-0123456789";
    options.tls_certificate = dir / "cert.pem";
    options.tls_key = dir / "key.pem";
    ServerHooks hooks;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The clients below
    // ask app->port() for the real one.
    hooks.port_override = 0;
    hooks.password_cost = PasswordCost::Minimum();
    std::string error;
    {
        auto app = ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app) << error;
        ASSERT_TRUE(app->Start(&error)) << error;
        httplib::SSLClient client("127.0.0.1", app->port());
        // No authority vouches for a self-signed certificate, so verification would end the
        // handshake before the request is sent.
        client.enable_server_certificate_verification(false);
        auto res = client.Post("/gas_php/account/check_banned.php",
                               "mac=testinfo&secureid=test-login-secret-0123456789",
                               "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "1");
        // Plain HTTP gets nothing from it.
        httplib::Client plain("127.0.0.1", app->port());
        // A server waiting for a TLS handshake may leave a plain request unanswered; the limit
        // keeps that wait to two seconds.
        plain.set_read_timeout(2, 0);
        EXPECT_FALSE(plain.Get("/health"));
    }
    // The key file is not needed by Create, which still succeeds; the missing file shows up in
    // Start, with an error that mentions TLS.
    options.tls_key = dir / "missing.pem";
    auto app = ServerApp::Create(options, hooks, &error);
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->Start(&error));
    EXPECT_NE(error.find("TLS"), std::string::npos) << error;
    // The application goes first, since its database lies in the folder removed next.
    app.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pellumo::server
