// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/accounts/mailer.h"
#include "server/base/clock.h"
#include "server/base/crypto.h"
#include "server/http/http_server.h"
#include "server/scores/storage.h"
#include "server/server_options.h"
#include "server/stores/account_store.h"
#include "server/stores/games_store.h"
#include "server/stores/postgres/pg_db.h"
#include "server/stores/sqlite/file_lock.h"

namespace pellumo::server {

// What a test or the benchmark may replace.
struct ServerHooks {
    Clock clock;                                // default: the system clock
    std::function<uint64_t()> random;           // picks challenge deals
    std::function<std::string()> guest_digits;  // digits of guest names
    int port_override = -1;                     // 0: any free port
    // Replaces the configured Argon2id cost (tests use the minimum).
    std::optional<PasswordCost> password_cost;
};

// The whole server: storage, services and the HTTP layer, as main() runs it.
class ServerApp {
  public:
    static std::unique_ptr<ServerApp> Create(const ServerOptions& options, ServerHooks hooks,
                                             std::string* error);
    // pellumo-server --rebuild-ranks: marks every rank set in Redis for a
    // rebuild and builds the current ones from the database. Returns an
    // error text, or empty; `lines` says what it did.
    static std::string RebuildRanks(const ServerOptions& options, std::vector<std::string>* lines);
    ~ServerApp();

    bool Start(std::string* error);  // background thread
    bool Run(std::string* error);    // this thread, until Stop()
    void Stop();
    int port() const { return http_->port(); }
    Storage& storage() { return *storage_; }
    // Null when the account service is off.
    AccountStore* accounts() { return accounts_.get(); }
    // Waits until the mail queued so far has gone out (or into the outbox).
    void FlushMail();

  private:
    ServerApp() = default;
    // Locks every SQLite file of `options` before any is opened; false with
    // `error` set when another process holds one.
    bool LockDatabases(const ServerOptions& options, std::string* error);
    // backend = sqlite: held until every store has closed its file.
    std::vector<std::unique_ptr<FileLock>> locks_;
    std::unique_ptr<pg::Pool> pool_;  // backend = postgres: every store's connections
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<GamesStore> games_;
    std::unique_ptr<Mailer> mailer_;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace pellumo::server
