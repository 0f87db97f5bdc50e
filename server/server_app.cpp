// SPDX-License-Identifier: Apache-2.0
#include "server/server_app.h"

#include <openssl/rand.h>

#include <chrono>

#include "server/accounts/account_service.h"
#include "server/accounts/history_service.h"
#include "server/base/server_log.h"
#include "server/games/games_service.h"
#include "server/http/play_files.h"
#include "server/http/web_pages.h"
#include "server/open_stores.h"
#include "server/pg_commands.h"
#include "server/scores/guest_service.h"
#include "server/scores/score_service.h"
#include "server/stores/postgres/pg_account_store.h"
#include "server/stores/postgres/pg_games_store.h"
#include "server/stores/postgres/pg_schema.h"
#include "server/stores/postgres/pg_score_rows.h"
#include "server/stores/sqlite/sqlite_account_store.h"
#include "server/stores/sqlite/sqlite_games_store.h"

namespace pellumo::server {

namespace {

// What the game in the page reads from its pellumo.conf, as the desktop game
// shares the server's file: the secrets every copy of the game carries (the
// score key, the guest-name and account screens' secrets: they name the
// game, never a player, and any player of the desktop game can read them
// too), and the account and games settings. Nothing of the server's own
// (databases, mail, TLS, PostgreSQL, Redis) goes to the page, nor its
// addresses: the page talks to the server it came from.
std::string GameConfigForPage(const ServerOptions& options) {
    common::Config file;
    if (!options.config_path.empty()) file.LoadFile(options.config_path);
    common::Config page;
    for (const auto& [key, value] : file.Entries()) {
        const bool accountSetting = key.rfind("account_", 0) == 0 && key != "account_database" &&
                                    key != "account_secret" && key != "account_login_secret";
        const bool gamesSetting = key.rfind("games_", 0) == 0 && key != "games_database";
        if (accountSetting || gamesSetting || key == "ads" || key.rfind("ad_", 0) == 0)
            page.Set(key, value);
    }
    for (const auto& [key, value] :
         {std::pair{"score_key", &options.score_key},
          std::pair{"guest_secret", &options.guest_secret},
          std::pair{"account_secret", &options.account_secret},
          std::pair{"account_login_secret", &options.account_login_secret}})
        if (!value->empty()) page.Set(key, *value);
    return page.Serialize("The game's settings, from pellumo-server.");
}

// RAND_bytes returns 1 on success. On any other result the caller gets 0 rather than bytes of
// unknown content.
uint64_t SystemRandom() {
    uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) return 0;
    return value;
}

}  // namespace

bool ServerApp::LockDatabases(const ServerOptions& options, std::string* error) {
    // Every database file is the server user's alone, whatever the umask.
    std::vector<std::pair<std::filesystem::path, mode_t>> files = {{options.database, 0600},
                                                                   {GamesDatabase(options), 0600}};
    if (AccountsEnabled(options)) files.push_back({AccountDatabase(options), 0600});
    for (const auto& [path, mode] : files) {
        std::error_code unused;
        bool held = false;
        for (const auto& lock : locks_)
            held = held || std::filesystem::equivalent(lock->path(), path, unused);
        if (held) continue;  // one file for two stores
        auto lock = FileLock::Acquire(path, mode, error);
        if (!lock) {
            // Refused: leave no empty file made for it behind.
            for (auto& taken : locks_) taken->RemoveIfCreated();
            locks_.clear();
            return false;
        }
        locks_.push_back(std::move(lock));
    }
    return true;
}

namespace {

// Builds the rank sets the score tables are read from now, so that the first
// players after a start (or a rebuild) do not wait for a set to be built.
void WarmRanks(Storage& storage, const ServerOptions& options, int64_t now_ms) {
    const ScoreCatalogue catalogue = ScoreCatalogue::ForProduct(options.product);
    // steady_clock measures the span, so a change of the system time cannot distort it.
    const auto start = std::chrono::steady_clock::now();
    int failed = 0;
    for (const BoardSpec* board : {&catalogue.best_time, &catalogue.completion}) {
        for (Period period : kAllPeriods) {
            // Just the success of the read matters; the standing itself is thrown away, and 0, 0
            // asks for no rows.
            if (!storage.Scores().Standing(LeaderboardQuery{*board, period, now_ms, "", 0, 0}))
                ++failed;
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // A failure is logged and not returned, so the server still starts when a set is missing.
    LogLine(failed == 0 ? "pellumo-server: rank sets ready (" + std::to_string(ms) + " ms)"
                        : "pellumo-server: " + std::to_string(failed) +
                              " rank set(s) could not be built now; each is built when next read");
}

}  // namespace

std::string ServerApp::RebuildRanks(const ServerOptions& options, std::vector<std::string>* lines) {
    std::string error = RebuildRanksCommand(options, lines);
    if (!error.empty()) return error;
    // Opening the server builds the current sets again; it never listens.
    if (!Create(options, {}, &error)) return error;
    // The app made above was a temporary and is already destroyed, with its connections. Create
    // filled in the empty hooks itself. A set that WarmRanks could not build shows in the log, not
    // in the text returned here.
    return {};
}

std::unique_ptr<ServerApp> ServerApp::Create(const ServerOptions& options, ServerHooks hooks,
                                             std::string* error) {
    if (auto problem = ValidateOptions(options); !problem.empty()) {
        if (error) *error = problem;
        return nullptr;
    }
    if (!hooks.clock) hooks.clock = SystemClock();
    if (!hooks.random) hooks.random = SystemRandom;

    std::unique_ptr<ServerApp> app(new ServerApp());
    ScoreCentre* centre = nullptr;
    if (options.backend == Backend::kPostgres) {
        auto connect = PostgresConnectOptions(options, error);
        if (!connect) return nullptr;
        // A connection for each worker thread, so no request waits for one.
        app->pool_ = pg::Pool::Open(*connect, options.threads, error);
        if (!app->pool_) return nullptr;
        std::string refused;
        {
            auto lease = app->pool_->Acquire();
            refused = lease.get() ? CheckPostgresSchema(*lease.get()) : "PostgreSQL went away";
        }
        if (!refused.empty()) {
            if (error) *error = refused;
            return nullptr;
        }
        // Ranks and pages from Redis, shared by every server on it (or this
        // process's memory without one), rebuilt from the rows.
        auto pg_centre = std::make_unique<ScoreCentre>(std::make_unique<PgScoreRows>(*app->pool_),
                                                       OpenRankStore(options, hooks.clock));
        centre = pg_centre.get();
        app->storage_ = std::move(pg_centre);
        WarmRanks(*app->storage_, options, hooks.clock());
    } else {
        // One process to a database file: a second one is refused here,
        // before it opens any or listens.
        if (!app->LockDatabases(options, error)) return nullptr;
        SqliteOptions db{options.database.string(), options.wal};
        auto storage = OpenSqliteScores(db, error);
        if (!storage) return nullptr;
        centre = storage.get();
        app->storage_ = std::move(storage);
    }

    HttpOptions http;
    http.host = options.listen_address;
    http.port = hooks.port_override >= 0 ? hooks.port_override : options.port;
    http.threads = options.threads;
    http.max_connections_per_address = options.max_connections_per_address;
    http.trusted_proxies = options.trusted_proxies;
    http.request_timeout_s = options.request_timeout;
    http.access_log = options.access_log;
    http.tls_certificate = options.tls_certificate.string();
    http.tls_key = options.tls_key.string();
    app->http_ = std::make_unique<HttpServer>(http);

    // Each service adds its own routes.
    auto scores =
        std::make_unique<ScoreService>(*app->storage_, ScoreCatalogue::ForProduct(options.product),
                                       options.score_key, hooks.clock, hooks.random);
    if (!options.daily_secret.empty()) scores->EnableDailyDeal(options.daily_secret);
    app->http_->Add(std::move(scores));
    app->http_->Add(std::make_unique<GuestService>(*app->storage_, options.guest_secret,
                                                   hooks.clock, hooks.guest_digits));
    app->http_->Add(std::make_unique<WebPages>(options.product,
                                               [centre] { return centre->ranks().Answering(); }));
    if (!options.play_dir.empty()) {
        auto play = PlayFiles::Load(options.play_dir, GameConfigForPage(options), error);
        if (!play) return nullptr;
        app->http_->Add(std::move(play));
    }
    if (app->pool_) {
        app->games_ = std::make_unique<PgGamesStore>(*app->pool_);
    } else {
        auto games = SqliteGamesStore::Open(GamesDatabase(options).string(), options.wal, error);
        if (!games) return nullptr;
        app->games_ = std::move(games);
    }
    app->http_->Add(std::make_unique<GamesService>(*app->games_, options.games));

    if (!AccountsEnabled(options)) {
        LogLine(
            "pellumo-server: the account service is off (account_secret and "
            "account_login_secret are not set)");
        return app;
    }
    if (app->pool_) {
        app->accounts_ = std::make_unique<PgAccountStore>(*app->pool_);
    } else {
        auto accounts =
            SqliteAccountStore::Open(AccountDatabase(options).string(), options.wal, error);
        if (!accounts) return nullptr;
        app->accounts_ = std::move(accounts);
    }
    MailOptions mail;
    mail.smtp_url = options.smtp_url;
    mail.from = options.mail_from;
    mail.user = options.smtp_user;
    mail.password = options.smtp_password;
    mail.outbox = OutboxFolder(options);
    app->mailer_ = std::make_unique<Mailer>(mail);
    AccountServiceOptions service;
    service.settings = options.account;
    service.secret = options.account_secret;
    service.login_secret = options.account_login_secret;
    service.cost = hooks.password_cost.value_or(PasswordCost{
        uint64_t(options.password_hash_passes), size_t(options.password_hash_memory_mib) << 20});
    service.hash_concurrency = options.password_hash_threads;
    const std::string history_secret = service.secret;
    app->http_->Add(std::make_unique<AccountService>(*app->accounts_, *app->mailer_,
                                                     std::move(service), hooks.clock));
    // The games keep beside the accounts, so a deleted account takes its
    // games with it.
    if (auto* history = dynamic_cast<HistoryStore*>(app->accounts_.get()))
        app->http_->Add(std::make_unique<HistoryService>(*app->accounts_, *history, history_secret,
                                                         hooks.clock));
    else
        LogLine("pellumo-server: the account store keeps no games: the history service is off");
    return app;
}

ServerApp::~ServerApp() {
    // The HTTP workers use the stores and the mailer: they go first; the
    // mailer then delivers what is queued.
    http_.reset();
    mailer_.reset();
    // The stores go before the pool, since the PostgreSQL ones are built on it. The locks go last,
    // so no other process can take a database file while a store here still has it open.
    accounts_.reset();
    games_.reset();
    storage_.reset();
    pool_.reset();
    locks_.clear();
}

bool ServerApp::Start(std::string* error) {
    // Create returns no app without http_, so Start, Run, Stop and port() use it without a null
    // check.
    return http_->Start(error);
}
bool ServerApp::Run(std::string* error) {
    return http_->Run(error);
}
void ServerApp::FlushMail() {
    if (mailer_) mailer_->Flush();
}

void ServerApp::Stop() {
    // This ends the serving but keeps the stores and the file locks, which go with the destructor.
    http_->Stop();
}

}  // namespace pellumo::server
