// SPDX-License-Identifier: Apache-2.0
#pragma once

// Which back end a server test runs on, chosen in one place: the
// environment's PELLUMO_TEST_BACKEND (sqlite, the default, or postgres).
// ctest runs the server's HTTP suites once with each. With postgres every
// call gets a fresh, migrated database of this process's test PostgreSQL,
// and rank sets in this process's test Redis under a key prefix of its own.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "server/pg_commands.h"
#include "server/server_options.h"
#include "server/stores/postgres/pg_db.h"
#include "servers/test_servers.h"

namespace pellumo::testing {

inline bool TestBackendIsPostgres() {
    const char* backend = std::getenv("PELLUMO_TEST_BACKEND");
    return backend && std::string(backend) == "postgres";
}

// Settings for a fresh database of the shared test PostgreSQL, migrated
// unless `migrate` is false.
inline bool FreshPostgresSettings(server::PostgresSettings* settings, ServerStartError* error,
                                  bool migrate = true) {
    PostgresServer* pg = SharedPostgres(error);
    if (!pg) return false;
    std::string why;
    const std::string database = pg->CreateDatabase(&why);
    if (database.empty()) {
        *error = {false, why};
        return false;
    }
    settings->host = pg->socket_folder();
    settings->port = pg->port();
    settings->database = database;
    settings->user = pg->user();
    settings->password_file = pg->password_file();
    if (!migrate) return true;
    server::ServerOptions options;
    options.postgres = *settings;
    why = server::MigrateCommand(options, nullptr);
    if (!why.empty()) {
        *error = {false, why};
        return false;
    }
    return true;
}

// The back end of one test's server. The first Apply() makes a fresh
// database; later ones (the server restarted) point at the same one.
class TestBackend {
  public:
    bool Apply(server::ServerOptions& options, ServerStartError* error) {
        if (!TestBackendIsPostgres()) return true;
        if (!settings_) {
            server::PostgresSettings fresh;
            if (!FreshPostgresSettings(&fresh, error)) return false;
            settings_ = fresh;
        }
        if (!redis_) {
            RedisServer* redis = SharedRedis(error);
            if (!redis) return false;
            static std::atomic<int> backends{0};
            redis_ = server::RedisSettings{};
            redis_->address = "unix:" + redis->socket_path();
            redis_->password = redis->password();
            redis_->prefix = "test" + std::to_string(++backends);
        }
        options.backend = server::Backend::kPostgres;
        options.postgres = *settings_;
        options.redis = *redis_;
        return true;
    }

  private:
    std::optional<server::PostgresSettings> settings_;
    std::optional<server::RedisSettings> redis_;
};

// A pool on a fresh migrated database, for tests of the stores themselves.
inline std::unique_ptr<server::pg::Pool> FreshPostgresPool(ServerStartError* error, int size = 8) {
    server::PostgresSettings settings;
    if (!FreshPostgresSettings(&settings, error)) return nullptr;
    server::ServerOptions options;
    options.postgres = settings;
    std::string why;
    auto connect = server::PostgresConnectOptions(options, &why);
    if (!connect) {
        *error = {false, why};
        return nullptr;
    }
    auto pool = server::pg::Pool::Open(*connect, size, &why);
    if (!pool) *error = {false, why};
    return pool;
}

}  // namespace pellumo::testing

// At the start of a server test's SetUp: skips the test, with one line,
// when the chosen back end's package is not installed.
#define PELLUMO_SKIP_WITHOUT_TEST_BACKEND()                                                      \
    do {                                                                                         \
        ::pellumo::testing::ServerStartError backend_error_;                                     \
        if (::pellumo::testing::TestBackendIsPostgres() &&                                       \
            ((!::pellumo::testing::SharedPostgres(&backend_error_) && backend_error_.missing) || \
             (!::pellumo::testing::SharedRedis(&backend_error_) && backend_error_.missing)))     \
            GTEST_SKIP() << backend_error_.message;                                              \
    } while (0)
