// SPDX-License-Identifier: Apache-2.0
// What every account store must keep, run against each back end, and the
// service's rules over the in-memory one without HTTP.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "server/accounts/account_service.h"
#include "server/stores/memory/memory_account_store.h"
#include "server/stores/postgres/pg_account_store.h"
#include "server/stores/sqlite/sqlite_account_store.h"
#include "servers/postgres_suites.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// Checks three account stores through one shared interface, then the account service built on top
// of them. The store tests make rows here, with keys equal to the plain values, and call the store
// directly. The service tests register an account through Handle, set its activated flag straight
// in the store and then send login, code or update forms. Time comes from a counter that the tests
// move by hand, so windows run out without waiting. The parallel tests start real threads and join
// them before they compare totals, and the PostgreSQL ones put a second pool on the first one's
// database.
AccountRow Row(const std::string& name, const std::string& email) {
    AccountRow row;
    row.username = name;
    row.username_key = name;
    row.email = email;
    row.email_key = email;
    row.password_hash = "hash";
    return row;
}

// The parameter is the back end's name. SetUp knows "memory" and "postgres" and treats any other
// value as SQLite, so a new back end needs its own branch there as well as an entry in the list
// below.
class AccountStoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "memory") {
            store_ = std::make_unique<MemoryAccountStore>();
            return;
        }
        if (GetParam() == "postgres") {
            testing::ServerStartError error;
            pool_ = testing::FreshPostgresPool(&error);
            // Must stand before the pool is dereferenced for the store, because the pool pointer
            // says whether a server could be had.
            PELLUMO_REQUIRE_SERVER(pool_, error);
            store_ = std::make_unique<PgAccountStore>(*pool_);
            return;
        }
        // The process id keeps two test runs on one machine apart. Tests within one process share
        // the name, so a file left by an earlier one has to go before the store is opened.
        path_ = fs::temp_directory_path() /
                ("pellumo-account-store-" + std::to_string(::getpid()) + ".db");
        fs::remove(path_);
        std::string error;
        // A fatal failure here keeps GoogleTest from running the test body, but TearDown still
        // runs, so it has to cope with a null store.
        store_ = SqliteAccountStore::Open(path_.string(), true, &error);
        ASSERT_TRUE(store_) << error;
    }
    void TearDown() override {
        // The store was built on the pool, so it goes first. Both resets do nothing on a null
        // pointer, which is the usual case for the pool outside PostgreSQL.
        store_.reset();
        pool_.reset();
        // Only the SQLite branch sets the path. Without this check the other back ends would try
        // to remove "-wal" and "-shm" in the working directory. SQLite may leave those two files
        // beside the database, and removing one that does not exist is no error.
        if (!path_.empty()) {
            for (const char* tail : {"", "-wal", "-shm"}) fs::remove(path_.string() + tail);
        }
    }
    fs::path path_;
    // Declared before the store so that it is destroyed after it even where TearDown has not reset
    // them.
    std::unique_ptr<pg::Pool> pool_;
    std::unique_ptr<AccountStore> store_;
};

TEST_P(AccountStoreTest, NamesAndAddressesAreUniqueAndRowsComeBackAsStored) {
    AccountRow anna = Row("anna", "anna@example.com");
    // The quote would end a string literal if a store pasted values into its SQL. The value has to
    // come back unchanged, and the table has to be there for every later step.
    anna.first_name = "'; DROP TABLE accounts; --";
    ASSERT_EQ(store_->Insert(anna), StoreStatus::kOk);
    AccountRow again = Row("anna", "other@example.com");
    EXPECT_EQ(store_->Insert(again), StoreStatus::kNameTaken);
    AccountRow same_mail = Row("ben", "anna@example.com");
    EXPECT_EQ(store_->Insert(same_mail), StoreStatus::kEmailTaken);
    // The name was free in the refused insert just before, so this also shows that a refusal over
    // the address leaves no half-made account holding the name.
    AccountRow ben = Row("ben", "ben@example.com");
    ASSERT_EQ(store_->Insert(ben), StoreStatus::kOk);
    // Insert writes the new id into the row it is given. If it did not, both rows would still
    // carry the same default id and this would fail.
    EXPECT_NE(ben.id, anna.id);
    EXPECT_EQ(store_->FindByEmail("anna@example.com")->first_name, anna.first_name);

    ben.email_key = "anna@example.com";
    EXPECT_EQ(store_->Update(ben), StoreStatus::kEmailTaken);
    ben.email_key = "ben2@example.com";
    ben.activated = true;
    EXPECT_EQ(store_->Update(ben), StoreStatus::kOk);
    EXPECT_TRUE(store_->FindById(ben.id)->activated);
    AccountRow ghost = Row("ghost", "ghost@example.com");
    // Update must report an id that no account has, and not create a row for it.
    ghost.id = 999;
    EXPECT_EQ(store_->Update(ghost), StoreStatus::kNotFound);
}

TEST_P(AccountStoreTest, CodesAreTakenOnceAndReplacedPerPurpose) {
    AccountRow anna = Row("anna", "anna@example.com");
    ASSERT_EQ(store_->Insert(anna), StoreStatus::kOk);
    ASSERT_TRUE(store_->PutCode({"h1", anna.id, CodePurpose::kReset, 100}));
    ASSERT_TRUE(store_->PutCode({"h2", anna.id, CodePurpose::kDelete, 100}));
    // Same account and same purpose as h1, so it takes that code's place. The code for deletion
    // has another purpose and is not part of the exchange.
    ASSERT_TRUE(store_->PutCode({"h3", anna.id, CodePurpose::kReset, 200}));
    EXPECT_FALSE(store_->FindCode("h1"));  // replaced by h3
    EXPECT_EQ(store_->FindCode("h3")->expires_ms, 200);
    // Eight requests bring the same code at once: one of them takes it.
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    // TakeCode's bool adds 0 or 1 to the total. A store that looked the code up and removed it in
    // two separate steps could answer true to several threads, and the sum would exceed 1.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { taken += store_->TakeCode("h3"); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(taken, 1);
    // The deletion code expires at exactly 100, so the limit is inclusive: a code whose expiry
    // equals the given time goes.
    store_->Expire(100);
    EXPECT_FALSE(store_->FindCode("h2"));
}

TEST_P(AccountStoreTest, SessionsEndOnRequestAndWithTheirAccount) {
    AccountRow anna = Row("anna", "anna@example.com");
    ASSERT_EQ(store_->Insert(anna), StoreStatus::kOk);
    for (const char* h : {"s1", "s2", "s3"}) ASSERT_TRUE(store_->PutSession({h, anna.id, 1000}));
    ASSERT_TRUE(store_->PutCode({"c1", anna.id, CodePurpose::kDelete, 1000}));
    // The second argument names the one session to keep, not the one to end. Of s1, s2 and s3, s2
    // is the survivor.
    EXPECT_TRUE(store_->DeleteSessions(anna.id, "s2"));
    EXPECT_FALSE(store_->FindSession("s1"));
    EXPECT_TRUE(store_->FindSession("s2"));
    EXPECT_TRUE(store_->Delete(anna.id));
    EXPECT_FALSE(store_->FindSession("s2"));
    EXPECT_FALSE(store_->FindCode("c1"));
    // The account is already gone, so a second Delete answers false. That tells a caller whether
    // there was anything to delete.
    EXPECT_FALSE(store_->Delete(anna.id));
    EXPECT_EQ(store_->FindBan("192.0.2.1"), StoreStatus::kNotFound);
    EXPECT_TRUE(store_->Ban("192.0.2.1", 5));
    // Banning an address that is already banned counts as success, so callers need not look first.
    EXPECT_TRUE(store_->Ban("192.0.2.1", 6));
    EXPECT_EQ(store_->FindBan("192.0.2.1"), StoreStatus::kOk);
}

TEST_P(AccountStoreTest, FailedTriesAreCountedPerKeyAfterATimeAndForgotten) {
    const std::string key = "k'; DELETE FROM account_attempts; --";
    // Two tries share the time 200 and both must be kept. A store that made key and time unique
    // would count 3 instead of 4 in the first case below.
    for (int64_t at : {100, 200, 200, 300}) ASSERT_TRUE(store_->RecordAttempt(key, at));
    ASSERT_TRUE(store_->RecordAttempt("other", 250));
    struct Case {
        const char* key;
        int64_t after;
        int64_t count;
    };
    // Strictly after: a try made exactly at `after` has left the window.
    for (const Case& c : {Case{key.c_str(), 0, 4}, Case{key.c_str(), 99, 4},
                          Case{key.c_str(), 100, 3}, Case{key.c_str(), 200, 1},
                          Case{key.c_str(), 300, 0}, Case{"other", 0, 1}, Case{"none", 0, 0}}) {
        EXPECT_EQ(store_->CountAttempts(c.key, c.after), c.count) << c.key << " " << c.after;
    }
    // Inclusive, to match the strict count: of 100, 200, 200 and 300 only 300 stays, and the other
    // key's try at 250 is untouched. A try at the limit no longer counts for a window that starts
    // there, so dropping it changes no such count.
    store_->ForgetAttempts(200);
    EXPECT_EQ(store_->CountAttempts(key, 0), 1) << "tries at or before 200 go";
    EXPECT_EQ(store_->CountAttempts("other", 0), 1);
    EXPECT_TRUE(store_->ClearAttempts(key));
    EXPECT_EQ(store_->CountAttempts(key, 0), 0);
    EXPECT_EQ(store_->CountAttempts("other", 0), 1) << "clearing one key leaves the others";
    // True means that the store did its work, not that there was something to clear.
    EXPECT_TRUE(store_->ClearAttempts("none"));
}

TEST_P(AccountStoreTest, TriesRemovedOneByOneEvenWhenAllAlikeAndRemovedAtOnce) {
    const std::string key = "k'; DELETE FROM account_attempts; --";
    for (int64_t at : {100, 200, 200}) ASSERT_TRUE(store_->RecordAttempt(key, at));
    ASSERT_TRUE(store_->RecordAttempt("other", 200));
    // Removes a single try even though two match. From 100, 200, 200 the tries 100 and 200 remain,
    // so a plain delete by key and time would take one too many.
    EXPECT_TRUE(store_->RemoveAttempt(key, 200));
    EXPECT_EQ(store_->CountAttempts(key, 0), 2) << "one of the two alike";
    // No try was made at 150, yet the answer is true: as with clearing, finding nothing is not a
    // failure.
    EXPECT_TRUE(store_->RemoveAttempt(key, 150));
    EXPECT_TRUE(store_->RemoveAttempt("none", 200));
    // Tells which try went. With 100 and 200 left, one lies after 150. Had the try at 100 been
    // removed by mistake, the total would still be 2 but this count would be 2 as well.
    EXPECT_EQ(store_->CountAttempts(key, 150), 1);
    EXPECT_EQ(store_->CountAttempts(key, 0), 2) << "nothing at another time";
    EXPECT_EQ(store_->CountAttempts("other", 0), 1) << "nothing of another key";
    // Tries of one key and time given back at once: each takes one away.
    constexpr int kAlike = 16;
    // Sixteen equal rows for sixteen removals. If two threads picked the same row and both
    // reported success, one try would be left over and the final count would not be 0.
    for (int i = 0; i < kAlike; ++i) ASSERT_TRUE(store_->RecordAttempt("alike", 300));
    std::vector<std::thread> threads;
    for (int i = 0; i < kAlike; ++i)
        threads.emplace_back([&] { EXPECT_TRUE(store_->RemoveAttempt("alike", 300)); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(store_->CountAttempts("alike", 0), 0);
}

// Two services on two pools are two server processes behind a front that
// takes turns: the five wrong passwords count once, whichever got them, and
// the lock holds on both even against the right password.
TEST(PostgresAccountStore, TwoServicesOnOneDatabaseShareTheLockout) {
    testing::ServerStartError error;
    auto first = testing::FreshPostgresPool(&error);
    PELLUMO_REQUIRE_SERVER(first, error);
    std::string why;
    // The options come from the first pool, so both pools reach the same database while sharing no
    // connections.
    auto second = pg::Pool::Open(first->options(), 4, &why);
    ASSERT_TRUE(second) << why;
    PgAccountStore store_a(*first), store_b(*second);
    const fs::path outbox =
        fs::temp_directory_path() / ("pellumo-shared-lock-outbox-" + std::to_string(::getpid()));
    // One clock for both services. It is atomic because the services read it through their
    // callbacks, and it moves only when the test adds to it.
    std::atomic<int64_t> now{1'000'000};
    AccountServiceOptions options;
    options.secret = "shared-secret-0123456789";
    options.login_secret = "shared-login-0123456789";
    // Each password check costs a hash, so the lowest cost keeps the many logins quick.
    options.cost = PasswordCost::Minimum();
    {
        // The braces end the services and the mailer before the outbox folder is removed, and
        // before the stores and pools they use.
        Mailer mailer(MailOptions{{}, "pellumo@localhost", {}, {}, outbox.string(), 30});
        AccountService a(store_a, mailer, options, [&] { return now.load(); });
        AccountService b(store_b, mailer, options, [&] { return now.load(); });
        // The parse result is dereferenced unchecked, so forms must be well formed: %40 stands for
        // @ and + for a space. The fixed client address means that all calls also count against
        // one client.
        auto call = [](AccountService& service, const std::string& form) {
            return service.Handle(common::AccountRequest::kLogin, *Query::Parse(form), "192.0.2.9");
        };
        ASSERT_EQ(a.Handle(common::AccountRequest::kRegister,
                           *Query::Parse("username=anna&email=anna%40example.com&password="
                                         "correct+horse&secure=shared-secret-0123456789&"
                                         "firstname=a&lastname=b&age=30&sex=1&country=c&"
                                         "platform=Android&app=Pellumo"),
                           "192.0.2.9")
                      .body,
                  "1");
        // The flag is set in the store, so no code has to be fetched from a mail. The row is read
        // back first because Update needs its id and its other stored values.
        AccountRow anna = *store_a.FindByEmail("anna@example.com");
        anna.activated = true;
        ASSERT_EQ(store_a.Update(anna), StoreStatus::kOk);
        const std::string head = "email=anna%40example.com&secureid=shared-login-0123456789";
        // Even tries go to a and odd ones to b, so with five tries a sees three and b two. Neither
        // reaches the limit alone; the lock can only come from the count they share.
        for (int i = 0; i < AccountService::kAccountFailures; ++i) {
            EXPECT_EQ(call(i % 2 ? b : a, head + "&password=wrong").status, 401) << i;
        }
        for (AccountService* service : {&a, &b}) {
            const Reply right = call(*service, head + "&password=correct+horse");
            EXPECT_EQ(right.status, 429) << right.body;
            EXPECT_EQ(right.body, "Too many attempts. Please try again later.");
        }
        // All failures were made at 1,000,000, and a try exactly one window old no longer counts.
        // Moving the clock by the full window is therefore just enough.
        now += AccountService::kFailureWindowMs;
        // rfind with position 0 looks only at the start of the text, so this asks whether the body
        // begins with "1,", as a successful login's does.
        EXPECT_EQ(call(b, head + "&password=correct+horse").body.rfind("1,", 0), 0u)
            << "the lock ends for both when the oldest failure leaves the window";
        // No address is kept in the clear.
        pg::Result stored = first->Run(
            "SELECT COUNT(*) FROM account_attempts WHERE subject LIKE '%anna%' "
            "OR subject LIKE '%192.0.2%'");
        // The query must have worked before its first cell is read.
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(stored.Int(0, 0), 0);
        mailer.Flush();
    }
    fs::remove_all(outbox);
}

// Two pools are two server processes: of 50 registrations of one name at
// once, spread over both, exactly one gets it, and so for an address.
TEST(PostgresAccountStore, OneNameOneAccountUnderFiftyRegistrationsFromTwoProcesses) {
    testing::ServerStartError error;
    auto first = testing::FreshPostgresPool(&error, 25);
    PELLUMO_REQUIRE_SERVER(first, error);
    std::string why;
    auto second = pg::Pool::Open(first->options(), 25, &why);
    ASSERT_TRUE(second) << why;
    PgAccountStore a(*first), b(*second);
    std::atomic<int> names{0}, addresses{0}, taken{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 50; ++i) {
        // The index is captured by value, since the loop changes it while threads run. Odd ones
        // send the name anna with an address of their own, even ones a name of their own with the
        // shared address, so the two races do not mix.
        threads.emplace_back([&, i] {
            // Half race for the name, half for the address.
            AccountRow row = i % 2 ? Row("anna", "anna" + std::to_string(i) + "@example.com")
                                   : Row("user" + std::to_string(i), "same@example.com");
            // Remainders 0 and 1 go to the first store, 2 and 3 to the second. Each pair holds an
            // even and an odd index, so both races run across both pools.
            switch ((i % 4 < 2 ? a : b).Insert(row)) {
                case StoreStatus::kOk:
                    (i % 2 ? names : addresses)++;
                    break;
                case StoreStatus::kNameTaken:
                case StoreStatus::kEmailTaken:
                    taken++;
                    break;
                default:
                    // Losing a race has to be reported as a taken name or address. An error caused
                    // by the contention itself would land here, and the test allows none.
                    failed++;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(names, 1);
    EXPECT_EQ(addresses, 1);
    // There are 25 rivals for the name and 25 for the address. One of each wins, which leaves 24
    // and 24.
    EXPECT_EQ(taken, 48);
    EXPECT_EQ(failed, 0);
}

// The last argument makes the back end's name the end of each test's name, such as "/sqlite".
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Stores, AccountStoreTest,
                         ::testing::ValuesIn(testing::BackendsHere({"memory", "sqlite",
                                                                    "postgres"})),
                         [](const auto& info) { return info.param; });
// The constant exists for the call in its initializer, which runs with the program's static
// initialization and not inside a test.
const bool kAccountsSaysSkipped = testing::SaySkippedWithoutPostgres("AccountStoreTest");

// Tries that arrive together, from real threads. On PostgreSQL two services
// on two pools are two server processes on one database; a SQLite file is
// served by one process, so there one service takes them all.
class ParallelTriesTest : public ::testing::TestWithParam<std::string> {
  protected:
    static constexpr char kSecret[] = "tries-secret-0123456789";
    static constexpr char kLoginSecret[] = "tries-login-0123456789";
    static constexpr char kPassword[] = "correct horse";

    void SetUp() override {
        if (GetParam() == "postgres") {
            testing::ServerStartError error;
            first_pool_ = testing::FreshPostgresPool(&error, 16);
            PELLUMO_REQUIRE_SERVER(first_pool_, error);
            std::string why;
            // A second store is what gives this back end two services, as the loop below makes one
            // service for each store.
            second_pool_ = pg::Pool::Open(first_pool_->options(), 16, &why);
            ASSERT_TRUE(second_pool_) << why;
            stores_.push_back(std::make_unique<PgAccountStore>(*first_pool_));
            stores_.push_back(std::make_unique<PgAccountStore>(*second_pool_));
        } else if (GetParam() == "sqlite") {
            path_ = fs::temp_directory_path() /
                    ("pellumo-parallel-tries-" + std::to_string(::getpid()) + ".db");
            fs::remove(path_);
            std::string error;
            auto store = SqliteAccountStore::Open(path_.string(), true, &error);
            ASSERT_TRUE(store) << error;
            stores_.push_back(std::move(store));
        } else {
            stores_.push_back(std::make_unique<MemoryAccountStore>());
        }
        mailer_ = std::make_unique<Mailer>(
            MailOptions{{}, "pellumo@localhost", {}, {}, Outbox().string(), 30});
        AccountServiceOptions options;
        options.secret = kSecret;
        options.login_secret = kLoginSecret;
        options.cost = PasswordCost::Minimum();
        // The services refer to the stores and the mailer by address. Growing the vectors moves
        // only the pointers, so those references stay valid.
        for (auto& store : stores_) {
            services_.push_back(std::make_unique<AccountService>(*store, *mailer_, options,
                                                                 [this] { return now_.load(); }));
        }
        // Leaves every test with one account that can log in. The fatal checks matter: without the
        // account, the row read next could not be dereferenced.
        ASSERT_EQ(Call(0, common::AccountRequest::kRegister,
                       std::string("username=anna&email=anna%40example.com&password=correct+"
                                   "horse&firstname=a&lastname=b&age=30&sex=1&country=c&"
                                   "platform=Android&app=Pellumo&secure=") +
                           kSecret)
                      .body,
                  "1");
        AccountRow anna = *stores_[0]->FindByEmail("anna@example.com");
        anna.activated = true;
        ASSERT_EQ(stores_[0]->Update(anna), StoreStatus::kOk);
    }
    void TearDown() override {
        // Takes things down in the reverse order of use: services call the mailer and the stores,
        // and stores call the pools. The outbox goes only after the mailer has finished writing to
        // it.
        services_.clear();
        mailer_.reset();  // delivers what is queued first
        stores_.clear();
        second_pool_.reset();
        first_pool_.reset();
        fs::remove_all(Outbox());
        if (!path_.empty()) {
            for (const char* tail : {"", "-wal", "-shm"}) fs::remove(path_.string() + tail);
        }
    }
    static fs::path Outbox() {
        return fs::temp_directory_path() /
               ("pellumo-parallel-tries-outbox-" + std::to_string(::getpid()));
    }

    // Call `i` goes to one service or the other, all from one client.
    Reply Call(int i, common::AccountRequest request, const std::string& form) {
        // With two services, even calls go to the first and odd ones to the second. With one, the
        // remainder is always 0. Threads call this at the same time, which works because the
        // vector is only read once SetUp is done.
        return services_[size_t(i) % services_.size()]->Handle(request, *Query::Parse(form),
                                                               "192.0.2.9");
    }
    // Password and email are put into the form as they are, so callers pass them already encoded,
    // such as "correct+horse".
    Reply Login(int i, const std::string& password,
                const std::string& email = "anna%40example.com") {
        return Call(i, common::AccountRequest::kLogin,
                    "email=" + email + "&password=" + password + "&secureid=" + kLoginSecret);
    }
    // `n` calls, each on a thread of its own, all let go at the same moment.
    static std::vector<Reply> AtOnce(int n, const std::function<Reply(int)>& call) {
        // Sized before any thread starts, so each thread writes only its own element and no lock
        // is needed. The joins come before the vector is read.
        std::vector<Reply> replies(static_cast<size_t>(n));
        // Each thread waits until all n have arrived. Without it the first calls could be finished
        // before the last thread exists, and they would hardly overlap.
        std::latch start(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                replies[size_t(i)] = call(i);
            });
        }
        for (auto& t : threads) t.join();
        return replies;
    }
    // The replies with status `judged`; every other one must be the lock's.
    static int Judged(const std::vector<Reply>& replies, int judged) {
        int count = 0;
        for (const Reply& r : replies) {
            // With 429 as the wanted status, any other status falls through to the checks below
            // and fails. A caller can thus demand that every reply is a refusal and ignore the
            // count.
            if (r.status == judged) {
                ++count;
                continue;
            }
            EXPECT_EQ(r.status, 429) << r.body;
            EXPECT_EQ(r.body, "Too many attempts. Please try again later.");
        }
        return count;
    }

    std::unique_ptr<pg::Pool> first_pool_, second_pool_;
    std::vector<std::unique_ptr<AccountStore>> stores_;
    std::unique_ptr<Mailer> mailer_;
    std::vector<std::unique_ptr<AccountService>> services_;
    std::atomic<int64_t> now_{1'000'000};
    fs::path path_;
};

TEST_P(ParallelTriesTest, WrongPasswordsAtOnceGetNoMoreChecksThanTheAccountLimit) {
    constexpr int kLimit = AccountService::kAccountFailures;
    int checked = Judged(AtOnce(40, [&](int i) { return Login(i, "wrong"); }), 401);
    // Only an upper bound, because tries that meet may refuse each other and fewer than the limit
    // get checked.
    EXPECT_LE(checked, kLimit);
    // Tries refused while others were counting were given back: one at a
    // time, the account takes wrong passwords up to its limit exactly.
    for (int i = 0; i <= kLimit && Login(i, "wrong").status == 401; ++i) ++checked;
    // If the burst had 3 of 5 tries checked, the loop adds 2 and stops at the first refusal. Its
    // bound allows one try more than the limit, so a lock that came too late would show here and
    // could not loop forever.
    EXPECT_EQ(checked, kLimit);
    // Knocks at once while it is locked, the right password among them,
    // count for nothing, so the lock ends on time.
    now_ += AccountService::kFailureWindowMs - 1;
    Judged(AtOnce(40, [&](int i) { return Login(i, i % 2 ? "wrong" : "correct+horse"); }), 429);
    // The counted failures now lie exactly one window back and drop out. The knocks of a
    // millisecond ago would still be inside it, so had they been recorded the logins below would
    // be refused.
    now_ += 1;
    // Two logins reach both services where there are two, and the same one twice otherwise.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Login(i, "correct+horse").body.rfind("1,", 0), 0u) << "service " << i;
    }
}

TEST_P(ParallelTriesTest, WrongCodesAndPasswordsAtOnceGetNoMoreChecksThanTheAddressLimit) {
    constexpr int kLimit = AccountService::kAddressFailures;
    // Each to an account of its own, so that only the client's limit holds.
    auto wrong = [&](int i) {
        char code[16];
        // The text takes 14 characters and the closing zero, which fits in 16. The remainder keeps
        // the number to two digits.
        std::snprintf(code, sizeof code, "ABCD-EFGH-JK%02d", i % 100);
        // Odd calls are wrong logins and even ones wrong codes, so one client limit has to cover
        // both kinds. The loop after the burst starts again from 0, which gives an account at most
        // two wrong passwords, too few for its own lock.
        return i % 2 ? Login(i, "wrong", "nobody" + std::to_string(i) + "%40example.com")
                     : Call(i, common::AccountRequest::kActivate,
                            std::string("code=") + code + "&secure=" + kSecret);
    };
    const std::string ban_check = std::string("mac=testinfo&secureid=") + kLoginSecret;
    // Requests that succeed give their tries back: the limit is met exactly
    // after these.
    for (int i = 0; i < kLimit + 5; ++i) {
        // Each round makes two successful requests, and there are more rounds than the limit. If
        // successes used up tries, the client would be locked before the loop ended.
        ASSERT_EQ(Call(i, common::AccountRequest::kCheckBanned, ban_check).body, "1") << i;
        ASSERT_EQ(Login(i, "correct+horse").body.rfind("1,", 0), 0u) << i;
    }
    int checked = Judged(AtOnce(60, wrong), 401);
    EXPECT_LE(checked, kLimit);
    for (int i = 0; i <= kLimit && wrong(i).status == 401; ++i) ++checked;
    EXPECT_EQ(checked, kLimit);
    now_ += AccountService::kFailureWindowMs - 1;
    // A ban check carries no password or code, yet it is refused too: the lock holds for the
    // client, not for one kind of request. One millisecond later it ends.
    EXPECT_EQ(Call(0, common::AccountRequest::kCheckBanned, ban_check).status, 429);
    now_ += 1;
    EXPECT_EQ(Call(1, common::AccountRequest::kCheckBanned, ban_check).body, "1");
    EXPECT_EQ(Login(0, "correct+horse").body.rfind("1,", 0), 0u);
}

TEST_P(ParallelTriesTest, CodeMailsAskedForAtOnceStayWithinBothMailLimits) {
    // A quarter to Anna's address, the others each to an address of its own.
    const auto replies = AtOnce(80, [&](int i) {
        const std::string email =
            i % 4 ? "nobody" + std::to_string(i) + "%40example.com" : "anna%40example.com";
        return Call(i, common::AccountRequest::kResetCode, "email=" + email + "&secure=" + kSecret);
    });
    int to_anna = 0;
    // Steps by 4 to pick the same indexes that asked for Anna's address: 0, 4, 8 and so on, 20 in
    // all.
    for (size_t i = 0; i < replies.size(); i += 4) to_anna += replies[i].body == "1";
    EXPECT_LE(to_anna, AccountService::kMailsPerAccount);
    // Anything but 200 or the lock's own answer fails inside Judged, so an address without an
    // account must be answered like one that has it.
    EXPECT_LE(Judged(replies, 200), AccountService::kMailsPerAddress);
}

INSTANTIATE_TEST_SUITE_P(Stores, ParallelTriesTest,
                         ::testing::ValuesIn(testing::BackendsHere({"memory", "sqlite",
                                                                    "postgres"})),
                         [](const auto& info) { return info.param; });
const bool kTriesSaysSkipped = testing::SaySkippedWithoutPostgres("ParallelTriesTest");

// The service over the in-memory store, called as the HTTP layer calls it.
class AccountRulesTest : public ::testing::Test {
  protected:
    AccountRulesTest()
        : mailer_(MailOptions{{}, "pellumo@localhost", {}, {}, Outbox(), 30}),
          service_(store_, mailer_, Options(), [this] { return now_.load(); }) {}
    // The mailer's thread may still be writing into the outbox: it finishes
    // first, or the folder is not empty when it is removed.
    ~AccountRulesTest() override {
        mailer_.Flush();
        fs::remove_all(Outbox());
    }

    static fs::path Outbox() {
        return fs::temp_directory_path() / ("pellumo-rules-outbox-" + std::to_string(::getpid()));
    }
    // Static because the constructor calls it while the members are still being built.
    static AccountServiceOptions Options() {
        AccountServiceOptions o;
        o.secret = "rules-secret-0123456789";
        o.login_secret = "rules-login-0123456789";
        o.cost = PasswordCost::Minimum();
        o.settings.nameRequierd = true;
        o.settings.ageRequierd = true;
        o.settings.minAge = 10;
        o.settings.maxAge = 99;
        return o;
    }
    Reply Call(common::AccountRequest request, const std::string& form) {
        return service_.Handle(request, *Query::Parse(form), "192.0.2.7");
    }

    MemoryAccountStore store_;
    Mailer mailer_;
    std::atomic<int64_t> now_{1'000'000};
    // Declared last because it uses the store, the mailer and the clock. Members are built in this
    // order and destroyed in reverse, so all three outlive it.
    AccountService service_;
};

TEST_F(AccountRulesTest, DetailsAreCheckedInTheScreensOrderWithItsMessages) {
    using common::AccountRequest;
    // Age 100 lies above the maximum of 99 and registration still answers "1". The same age is
    // refused in the update cases below.
    ASSERT_EQ(Call(AccountRequest::kRegister,
                   "username=anna&email=anna%40example.com&password=correct+horse&"
                   "secure=rules-secret-0123456789&firstname=a&lastname=b&age=100&sex=1&"
                   "country=c&platform=Android&app=Pellumo")
                  .body,
              "1");
    AccountRow anna = *store_.FindByEmail("anna@example.com");
    anna.activated = true;
    store_.Update(anna);
    // The address was registered in small letters and is sent here partly in capitals, so the
    // login has to match it regardless of case.
    const Reply login = Call(AccountRequest::kLogin,
                             "email=ANNA%40example.com&password=correct+horse&"
                             "secureid=rules-login-0123456789");
    ASSERT_EQ(login.body.rfind("1,", 0), 0u) << login.body;
    // The token is whatever follows the last comma of the login answer. The check above guarantees
    // that there is a comma.
    const std::string token = login.body.substr(login.body.rfind(',') + 1);
    const std::string head = "id=" + std::to_string(anna.id) +
                             "&secure=rules-secret-0123456789&changeInformation=1&token=" + token +
                             "&email=anna%40example.com&sex=1";
    struct Case {
        const char* details;
        const char* answer;
    };
    // The first case lacks both name and age and must get the name's message, which fixes the
    // order of the checks. 9 and 100 lie just outside the range of 10 to 99, and 99 itself passes.
    // An age of 0 passes although it is below the minimum, while an empty one does not.
    for (const Case& c :
         {Case{"&firstname=&lastname=b&age=&country=", "First name and last name are required"},
          Case{"&firstname=a&lastname=b&age=&country=", "Age is required"},
          Case{"&firstname=a&lastname=b&age=9&country=", "Age is wrong"},
          Case{"&firstname=a&lastname=b&age=100&country=", "Age is wrong"},
          Case{"&firstname=a&lastname=b&age=x&country=", "Age is wrong"},
          Case{"&firstname=a%2Cb&lastname=b&age=20&country=",
               "Please do not use commas or control characters"},
          Case{"&firstname=a&lastname=b&age=0&country=", "1"},
          Case{"&firstname=a&lastname=b&age=99&country=Norway", "1"}}) {
        EXPECT_EQ(Call(AccountRequest::kUpdate, head + c.details).body, c.answer) << c.details;
    }
    // Relies on the Norway case running last, since the accepted case before it sends an empty
    // country.
    EXPECT_EQ(store_.FindById(anna.id)->country, "Norway");
}

}  // namespace
}  // namespace pellumo::server
