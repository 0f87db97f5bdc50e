// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/account_settings.h"
#include "common/config.h"
#include "common/games_ids.h"
#include "server/http/forwarded_for.h"

namespace pellumo::server {

inline constexpr int kDefaultPort = 8746;

// Where the rows live: one SQLite file (the default, nothing to set up), or a
// PostgreSQL database that several server processes share.
enum class Backend { kSqlite, kPostgres };

struct PostgresSettings {
    std::string host = "/var/run/postgresql";  // a host name, an address, or a socket folder
    int port = 5432;
    std::string database = "pellumo";
    std::string user = "pellumo";
    std::filesystem::path password_file;  // empty: no password (peer or trust login)
    std::string sslmode;                  // empty: libpq's default
};

// The Redis that holds the rank sets a cluster of servers shares.
struct RedisSettings {
    std::string address;  // empty: no Redis; "unix:/path" or "HOST:PORT"
    std::string user;     // empty: Redis's default user
    std::string password;
    std::string prefix = "pellumo";  // of every key
    int lease_ms = 5000;             // a server silent this long is taken as gone
};

// Everything pellumo-server is told: defaults, then the configuration file,
// then the command line, each overriding the one before.
struct ServerOptions {
    std::filesystem::path config_path;  // empty: no file
    std::string listen_address = "127.0.0.1";
    int port = kDefaultPort;
    Backend backend = Backend::kSqlite;
    std::filesystem::path database = "pellumo-server.db";
    PostgresSettings postgres;
    std::string product = "Pellumo";
    std::string score_key;
    std::string guest_secret;
    // Draws the daily deals and signs their run tokens; known only to the
    // server (the game's keys ship in every copy). Empty: no daily deal.
    std::string daily_secret;
    // The account service runs when both of its secrets are set.
    std::filesystem::path account_database;  // empty: beside `database`
    std::string account_secret;              // the account screens' shared secret
    std::string account_login_secret;        // the login screen's
    common::AccountSettings account;
    // The games service's players and scores; empty: beside `database`.
    std::filesystem::path games_database;
    common::GamesIds games;
    int password_hash_memory_mib = 19;
    int password_hash_passes = 2;
    int password_hash_threads = 8;
    // Mail of the account service; no relay: files in the outbox folder.
    std::string smtp_url;
    std::string mail_from = "pellumo@localhost";
    std::string smtp_user;
    std::string smtp_password;
    // Both set: the server speaks HTTPS itself.
    std::filesystem::path tls_certificate;
    std::filesystem::path tls_key;
    // A web build of the game (make web) to serve at /play/; empty: none.
    std::filesystem::path play_dir;
    RedisSettings redis;
    // Marks every rank set in Redis for a rebuild from the durable rows,
    // rebuilds the current ones, and exits.
    bool rebuild_ranks = false;
    int threads = 64;
    // Open connections from one address (0: no cap; behind a proxy, which
    // is one address for all, 0 or the proxy's own limit).
    int max_connections_per_address = 256;
    // Proxies in front whose X-Forwarded-For names the client; nobody
    // else's is believed.
    TrustedProxies trusted_proxies;
    // Seconds a client has for a whole request, head and body.
    int request_timeout = 10;
    bool wal = true;
    bool access_log = true;
    std::filesystem::path log_file;  // empty: standard error
    bool init_config = false;
    // Commands instead of serving: bring the PostgreSQL schema up to date, or
    // copy this SQLite database (and the account and games files beside it)
    // into an empty PostgreSQL database.
    bool migrate = false;
    std::filesystem::path copy_from_sqlite;
};

struct OptionsOutcome {
    enum class Action { kRun, kExitSuccess, kExitError };
    Action action = Action::kRun;
    std::string message;  // help text, or the error
    std::vector<std::string> warnings;
    ServerOptions options;
};

// Where the server keeps what is not in the configuration: the folder of
// its database, with the account database and the mail outbox beside it.
std::filesystem::path DataFolder(const ServerOptions& options);
std::filesystem::path AccountDatabase(const ServerOptions& options);
std::filesystem::path OutboxFolder(const ServerOptions& options);
std::filesystem::path GamesDatabase(const ServerOptions& options);
bool AccountsEnabled(const ServerOptions& options);

OptionsOutcome ParseOptions(const std::vector<std::string>& args);

// Applies the keys of a loaded configuration file; relative paths are taken
// from the file's folder. Returns an error text, or empty.
std::string ApplyConfig(const common::Config& config, const std::filesystem::path& folder,
                        ServerOptions& options, std::vector<std::string>* warnings = nullptr);

// The checks a configuration must pass before the server starts. Returns an
// error text, or empty. Never quotes a secret.
std::string ValidateOptions(const ServerOptions& options);

// A configuration for a first start on one machine: loopback, the default
// port, fresh random secrets.
common::Config NewLocalConfig(int port);

std::string HelpText();

// Every key a configuration file may hold: the server's and the game's.
std::vector<std::string> KnownConfigKeys();

// A secret kept in a file of its own (so it never appears in a process
// listing), without the surrounding white space.
std::optional<std::string> ReadSecretFile(const std::string& path, std::string* error);

}  // namespace pellumo::server
