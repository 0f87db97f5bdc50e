// SPDX-License-Identifier: Apache-2.0
#include "server/server_options.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/command_line.h"
#include "common/text.h"
#include "server/base/crypto.h"
#include "server/base/validation.h"
#include "server/stores/redis/redis_client.h"

namespace pellumo::server {

namespace {

// Matching is exact and lower case, so "on" gives true, "0" gives false, and "On" or an empty text
// gives nullopt. Callers turn nullopt into an error rather than taking it for off.
std::optional<bool> ParseBool(std::string_view text) {
    if (text == "on" || text == "yes" || text == "true" || text == "1") return true;
    if (text == "off" || text == "no" || text == "false" || text == "0") return false;
    return std::nullopt;
}

// Accepts the characters a URL may carry unescaped. An empty text passes, since no character
// fails, so ValidateOptions checks the length separately.
bool IsUrlSafe(std::string_view text) {
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (!ok) return false;
    }
    return true;
}

// A key that ApplyConfig reads by its own name belongs here, or its value would be used and yet
// reported as unknown.
const char* const kKnownKeys[] = {
    // the server's
    "listen_address", "port", "database", "database_wal", "score_key", "guest_secret",
    "daily_secret", "product", "threads", "access_log", "log_file", "account_database",
    "account_secret", "account_login_secret", "password_hash_memory_mib", "password_hash_passes",
    "password_hash_threads", "smtp_url", "mail_from", "smtp_user", "smtp_password",
    "tls_certificate", "tls_key", "games_database", "backend", "postgres_host", "postgres_port",
    "postgres_database", "postgres_user", "postgres_password_file", "postgres_sslmode",
    "max_connections_per_address", "request_timeout", "redis", "redis_user", "redis_password_file",
    "redis_prefix", "redis_lease_ms", "trusted_proxies", "trusted_proxy_key", "play_dir",
    // the game's, in the same file
    "server_url", "web_url", "check_url"};

}  // namespace

// Returns the trimmed content, so the line break an editor leaves at the end does not become part
// of the secret. `error` is written through without a null check and must point to a string. An
// empty file is no failure here: it gives an empty secret, which is left to ValidateOptions.
std::optional<std::string> ReadSecretFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return std::nullopt;
    }
    // At most 4096 bytes are read, whatever the path names. gcount() then cuts the buffer to what
    // arrived; without that the unused NUL bytes would stay in the secret, as Trim runs only after
    // the cut.
    std::string text(4096, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return std::string(common::Trim(text));
}

// Joins the keys listed above with those of the account and games settings, which the common code
// names itself because it also reads them.
std::vector<std::string> KnownConfigKeys() {
    std::vector<std::string> keys(std::begin(kKnownKeys), std::end(kKnownKeys));
    for (auto& key : common::AccountSettingKeys()) keys.push_back(std::move(key));
    for (auto& key : common::GamesIdKeys()) keys.push_back(std::move(key));
    return keys;
}

// The folder of the score database, from which the default places of the other files follow. A
// bare file name such as "scores.db" has an empty parent path, which becomes "." so that the
// result always names a folder.
std::filesystem::path DataFolder(const ServerOptions& options) {
    auto folder = options.database.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// With the database at "data/scores.db" and no account_database set, this gives
// "data/pellumo-accounts.db". ServerApp locks and opens the file by this same function, so the
// locked path and the opened path cannot differ.
std::filesystem::path AccountDatabase(const ServerOptions& options) {
    return options.account_database.empty() ? DataFolder(options) / "pellumo-accounts.db"
                                            : options.account_database;
}

// Follows the score database in the same way as AccountDatabase, and is likewise asked both for
// locking and for opening.
std::filesystem::path GamesDatabase(const ServerOptions& options) {
    return options.games_database.empty() ? DataFolder(options) / "pellumo-games.db"
                                          : options.games_database;
}

// Derived from the SQLite path even with the PostgreSQL back end, because the mailer is given this
// folder in both cases.
std::filesystem::path OutboxFolder(const ServerOptions& options) {
    return DataFolder(options) / "outbox";
}

// One secret is enough to count as enabled. That is deliberate for ValidateOptions: with only one
// of the two set, the service counts as wanted and the other is reported missing, where a test for
// both would quietly leave the accounts off.
bool AccountsEnabled(const ServerOptions& options) {
    return !options.account_secret.empty() || !options.account_login_secret.empty();
}

// The defaults in this text are written out by hand, not taken from ServerOptions, so a changed
// default or range has to be changed here as well.
std::string HelpText() {
    return R"(Usage: pellumo-server [options]

The Pellumo score centre, guest names, accounts and web pages, over HTTP(S).

Options:
  --config FILE            read settings from FILE (key = value lines)
  --init-config            with --config: create FILE with fresh random secrets if it
                           does not exist yet, then start
  --listen ADDRESS         address to listen on (default 127.0.0.1)
  --port N                 port (default 8746)
  --database PATH          SQLite database file (default pellumo-server.db beside
                           the configuration file)
  --product NAME           product display name; names the score tables (default Pellumo)
  --score-key-file FILE    read the score key from FILE
  --guest-secret-file FILE
                           read the guest-name secret from FILE
  --account-database PATH  SQLite file of the accounts (default pellumo-accounts.db
                           beside the database)
  --account-secret-file FILE
                           read the account secret from FILE
  --account-login-secret-file FILE
                           read the account login secret from FILE
  --smtp-password-file FILE
                           read the mail relay's password from FILE
  --play-dir DIR           serve the game for the browser (make web: build/web)
                           at /play/
  --threads N              HTTP worker threads: requests handled at once
                           (default 64); with PostgreSQL also the most
                           database connections the process opens
  --migrate                bring the PostgreSQL database (backend = postgres) up to
                           this build's schema, then exit
  --copy-sqlite-to-postgres FILE
                           copy the SQLite database FILE, and the account and games
                           databases beside it, into the empty PostgreSQL database
                           of the configuration, then exit
  --rebuild-ranks          rebuild the rank sets in Redis (redis = ...) from the
                           PostgreSQL database, then exit
  --no-wal                 use a rollback journal instead of write-ahead logging
  --no-access-log          do not log a line per request (method, path, status,
                           duration; never the query string)
  --log-file FILE          log to FILE instead of standard error; SIGHUP reopens it
  --help                   this text
  --version                the version

Secrets are read from the configuration file or from the files named above,
never from the command line itself.
)";
}

// Each secret comes from its own RandomSecret() call, so knowing one tells nothing of another.
// Both account secrets are set, which means a server started from this file has its account
// service on.
common::Config NewLocalConfig(int port) {
    common::Config config;
    config.Set("server_url", "http://127.0.0.1:" + std::to_string(port));
    config.Set("listen_address", "127.0.0.1");
    config.Set("port", std::to_string(port));
    // A relative path on purpose: ApplyConfig resolves it against the folder of the configuration
    // file, so the two stay together when the folder is moved.
    config.Set("database", "pellumo-server.db");
    config.Set("product", "Pellumo");
    config.Set("score_key", RandomSecret());
    config.Set("guest_secret", RandomSecret());
    config.Set("daily_secret", RandomSecret());
    config.Set("account_secret", RandomSecret());
    config.Set("account_login_secret", RandomSecret());
    return config;
}

// Copies the keys that are present into `options` and leaves the others at their old value.
// Returns an empty string, or the text of the first bad value. Keys handled before that one have
// already been stored, so after an error the options are half applied and must not be used. Only
// single values are checked here; rules between options are left to ValidateOptions, since the
// command line may still change them.
std::string ApplyConfig(const common::Config& config, const std::filesystem::path& folder,
                        ServerOptions& options, std::vector<std::string>* warnings) {
    // Put before each error and warning, so the reader knows which file to correct.
    const std::string where = options.config_path.string() + ": ";
    for (const auto& [key, value] : config.Entries()) {
        bool known = false;
        for (const char* k : kKnownKeys) known = known || key == k;
        // The game may keep keys of its own here, so only a warning.
        if (!known && warnings) warnings->push_back(where + "unknown key " + key + " (ignored)");
    }
    if (auto v = config.Get("listen_address")) options.listen_address = *v;
    if (auto v = config.Get("backend")) {
        if (*v == "sqlite")
            options.backend = Backend::kSqlite;
        else if (*v == "postgres")
            options.backend = Backend::kPostgres;
        else
            return where + "backend must be sqlite or postgres";
    }
    // Each pair joins a key to the field it fills, so another plain text setting needs only one
    // more entry. What the texts may be is checked in ValidateOptions, and only when the back end
    // is PostgreSQL.
    for (auto [key, into] : {std::pair{"postgres_host", &options.postgres.host},
                             std::pair{"postgres_database", &options.postgres.database},
                             std::pair{"postgres_user", &options.postgres.user},
                             std::pair{"postgres_sslmode", &options.postgres.sslmode}}) {
        if (auto v = config.Get(key)) *into = std::string(common::Trim(*v));
    }
    if (auto v = config.Get("postgres_port")) {
        auto port = common::ParseNumber<int>(*v, 1, 65535);
        if (!port) return where + "postgres_port must be 1 to 65535";
        options.postgres.port = *port;
    }
    if (auto v = config.Get("port")) {
        // Port 0 is refused here. Asking for any free port is possible only through
        // ServerHooks::port_override.
        auto port = common::ParseNumber<int>(*v, 1, 65535);
        if (!port) return where + "port must be 1 to 65535";
        options.port = *port;
    }
    if (auto v = config.Get("database")) {
        if (v->empty()) return where + "database is empty";
        std::filesystem::path path(*v);
        // A relative path counts from the configuration file, not from the working directory: with
        // folder "conf", the value "scores.db" becomes "conf/scores.db". The server thus finds the
        // same file however its folder is reached.
        options.database = path.is_absolute() ? path : folder / path;
    }
    if (auto v = config.Get("database_wal")) {
        auto on = ParseBool(*v);
        // `!on` asks whether the text could be read and `*on` what it said. Testing the value here
        // would refuse a plain "off".
        if (!on) return where + "database_wal must be on or off";
        options.wal = *on;
    }
    if (auto v = config.Get("access_log")) {
        auto on = ParseBool(*v);
        if (!on) return where + "access_log must be on or off";
        options.access_log = *on;
    }
    if (auto v = config.Get("log_file")) {
        if (v->empty()) return where + "log_file is empty";
        std::filesystem::path path(*v);
        options.log_file = path.is_absolute() ? path : folder / path;
    }
    if (auto v = config.Get("threads")) {
        // The number is also the size of the PostgreSQL connection pool in ServerApp::Create, so
        // raising it raises the load on the database too.
        auto n = common::ParseNumber<int>(*v, 1, 4096);
        if (!n) return where + "threads must be 1 to 4096";
        options.threads = *n;
    }
    if (auto v = config.Get("product")) options.product = *v;
    // Secrets are trimmed here just as ReadSecretFile trims them, so the same secret gives the
    // same bytes from either source.
    if (auto v = config.Get("score_key")) options.score_key = std::string(common::Trim(*v));
    if (auto v = config.Get("guest_secret")) options.guest_secret = std::string(common::Trim(*v));
    if (auto v = config.Get("daily_secret")) options.daily_secret = std::string(common::Trim(*v));
    // Resolves one path key like "database" above and returns an error text or an empty string. A
    // key that is absent leaves `into` alone, while one that is present but empty is an error,
    // because joining it would yield the folder itself.
    auto path_of = [&](const char* key, std::filesystem::path& into) -> std::string {
        if (auto v = config.Get(key)) {
            if (v->empty()) return where + key + " is empty";
            std::filesystem::path path(*v);
            into = path.is_absolute() ? path : folder / path;
        }
        return {};
    };
    // Only the paths are stored; none of these files is opened here. For postgres_password_file
    // this differs from redis_password_file below, whose content is read at once.
    for (auto [key, into] :
         {std::pair{"account_database", &options.account_database},
          std::pair{"games_database", &options.games_database},
          std::pair{"postgres_password_file", &options.postgres.password_file},
          std::pair{"tls_certificate", &options.tls_certificate},
          std::pair{"tls_key", &options.tls_key}, std::pair{"play_dir", &options.play_dir}}) {
        if (auto error = path_of(key, *into); !error.empty()) return error;
    }
    for (auto [key, into] :
         {std::pair{"account_secret", &options.account_secret},
          std::pair{"account_login_secret", &options.account_login_secret},
          std::pair{"smtp_url", &options.smtp_url}, std::pair{"mail_from", &options.mail_from},
          std::pair{"smtp_user", &options.smtp_user},
          std::pair{"smtp_password", &options.smtp_password}}) {
        if (auto v = config.Get(key)) *into = std::string(common::Trim(*v));
    }
    // One row per whole-number setting. Both bounds are inclusive and serve the check as well as
    // the message, so the two cannot drift apart: password_hash_memory_mib = 18 is below 19 and
    // gives "password_hash_memory_mib must be 19 to 4096".
    struct Number {
        const char* key;
        int* into;
        int low, high;
    };
    for (const Number& n :
         {Number{"password_hash_memory_mib", &options.password_hash_memory_mib, 19, 4096},
          Number{"password_hash_passes", &options.password_hash_passes, 2, 100},
          Number{"password_hash_threads", &options.password_hash_threads, 1, 256},
          Number{"max_connections_per_address", &options.max_connections_per_address, 0, 1000000},
          Number{"request_timeout", &options.request_timeout, 1, 300}}) {
        if (auto v = config.Get(n.key)) {
            auto number = common::ParseNumber<int>(*v, n.low, n.high);
            if (!number) {
                return where + n.key + " must be " + std::to_string(n.low) + " to " +
                       std::to_string(n.high);
            }
            *n.into = *number;
        }
    }
    if (auto v = config.Get("trusted_proxies")) {
        std::string error;
        auto proxies = TrustedProxies::Parse(*v, &error);
        if (!proxies) return where + "trusted_proxies: " + error;
        // The assignment replaces the whole object, its key included, so a key already held is
        // saved first and put back. The trusted_proxy_key setting is read after this and then
        // takes its place.
        const std::string key = options.trusted_proxies.key();
        options.trusted_proxies = *proxies;
        options.trusted_proxies.set_key(key);
    }
    if (auto v = config.Get("trusted_proxy_key"))
        options.trusted_proxies.set_key(std::string(common::Trim(*v)));
    // The parse is only a check, so that a mistyped address is reported now with the file's name.
    // The path, host and port it yields are dropped, and the address is kept as text.
    if (auto v = config.Get("redis")) {
        std::string path, host, error;
        int port = 0;
        if (!ParseRedisAddress(*v, &path, &host, &port, &error)) return where + "redis: " + error;
        options.redis.address = *v;
    }
    if (auto v = config.Get("redis_user")) options.redis.user = std::string(common::Trim(*v));
    if (auto v = config.Get("redis_password_file")) {
        std::filesystem::path path(*v);
        if (v->empty()) return where + "redis_password_file is empty";
        std::string error;
        // Read while the options are built, so an unreadable file stops the start instead of
        // showing up at the first connection. Relative paths count from the configuration file's
        // folder.
        auto secret = ReadSecretFile((path.is_absolute() ? path : folder / path).string(), &error);
        if (!secret) return where + "redis_password_file: " + error;
        options.redis.password = *secret;
    }
    if (auto v = config.Get("redis_prefix")) {
        // Braces are refused along with white space because Redis Cluster takes a part of a key in
        // braces as its hash tag, which decides where the key is stored.
        if (v->empty() || v->find_first_of(" \t\r\n{}") != std::string::npos)
            return where + "redis_prefix must be a word without spaces or braces";
        options.redis.prefix = *v;
    }
    if (auto v = config.Get("redis_lease_ms")) {
        auto n = common::ParseNumber<int>(*v, 100, 600000);
        if (!n) return where + "redis_lease_ms must be 100 to 600000";
        options.redis.lease_ms = *n;
    }
    // Account and games settings are read by the common code with its own rules. Its error texts
    // do not come through the checks above, so the file's name is added here.
    if (auto error = common::ReadAccountSettings(config, options.account); !error.empty())
        return where + error;
    if (auto error = common::ReadGamesIds(config, options.games); !error.empty())
        return where + error;
    return {};
}

// Works in layers, each overriding the one before: the defaults, the configuration file, then the
// command line. The arguments are therefore gone through twice, first only for what is needed to
// find or create the file, then in full by CommandLine. Checks that span several options come
// last, on the final values.
OptionsOutcome ParseOptions(const std::vector<std::string>& args) {
    using Action = OptionsOutcome::Action;
    OptionsOutcome out;
    // Marks the outcome as an error and returns a copy of it, so a caller can write `return
    // fail(...)`. Warnings gathered so far go along in that copy.
    auto fail = [&](const std::string& message) {
        out.action = Action::kExitError;
        out.message = message + "\n(pellumo-server --help lists the options)";
        return out;
    };

    // The file first, so the command line can override any of its keys.
    std::optional<std::string> config_path;
    // What the command line says of the server's place and name goes into a
    // file --init-config makes, so the file and the server started agree.
    std::vector<std::pair<std::string, std::string>> given;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size()) return fail("--config needs a file");
            // A later --config replaces an earlier one, so just one file is read.
            config_path = args[i + 1];
        }
        if (args[i] == "--init-config") out.options.init_config = true;
        for (const char* flag : {"--listen", "--port", "--database", "--product"})
            if (args[i] == flag && i + 1 < args.size()) given.emplace_back(flag, args[i + 1]);
    }
    if (config_path) {
        out.options.config_path = *config_path;
        // An existing file is never written to, so --init-config may stay in a start script: the
        // secrets are made at the first start and kept from then on.
        if (out.options.init_config && !std::filesystem::exists(*config_path)) {
            int port = kDefaultPort;
            std::string listen;
            for (const auto& [flag, value] : given) {
                if (flag != "--port") continue;
                const auto number = common::ParseNumber<int>(value, 1, 65535);
                // Checked before anything is saved; otherwise a bad port would leave behind a new
                // file, which the next start would then keep.
                if (!number) return fail("--port must be 1 to 65535");
                port = *number;
            }
            common::Config fresh = NewLocalConfig(port);
            for (const auto& [flag, value] : given) {
                // The file holds one key = value per line, so a value with a line break would
                // spill into a second line. Such a value, or an empty one, is not copied to the
                // file.
                if (value.empty() || value.find('\n') != std::string::npos) continue;
                if (flag == "--listen") {
                    fresh.Set("listen_address", value);
                    // A wildcard address is no address to reach the server at.
                    if (value != "0.0.0.0" && value != "::")
                        fresh.Set("server_url", "http://" + value + ":" + std::to_string(port));
                }
                if (flag == "--database") fresh.Set("database", value);
                if (flag == "--product") fresh.Set("product", value);
            }
            // The new file is then loaded by the same code as any other, so the first start and
            // later ones take their settings in the same way.
            const auto saved = fresh.SaveFile(*config_path,
                                              "pellumo-server and the game read this file.\n"
                                              "It holds secrets: keep it private.");
            if (!saved.ok()) return fail(saved.message);
        }
        common::Config config;
        const auto loaded = config.LoadFile(*config_path);
        if (!loaded.ok()) return fail(loaded.message);
        std::filesystem::path folder = std::filesystem::path(*config_path).parent_path();
        if (folder.empty()) folder = ".";
        // This has to come before ApplyConfig. It moves the default name into the configuration
        // file's folder, whereas a "database" key is resolved by ApplyConfig itself. In the other
        // order, folder "conf" and key "a.db" would end as "conf/conf/a.db".
        out.options.database = folder / out.options.database;
        if (auto error = ApplyConfig(config, folder, out.options, &out.warnings); !error.empty())
            return fail(error);
    } else if (out.options.init_config) {
        // Without a file there is nowhere to keep the fresh secrets, and they would be different
        // at every start.
        return fail("--init-config needs --config FILE");
    }

    // The handlers below write through this reference, after the file has been applied, which is
    // what lets the command line win.
    ServerOptions& o = out.options;
    auto exitWith = [&](std::string text) {
        out.action = Action::kExitSuccess;
        out.message = std::move(text);
    };
    // Makes the handler of a --...-file option. The inner function copies the pointer, as it runs
    // later, inside Parse, when this call has long returned. The field keeps its old value when
    // the file cannot be read, and the error text goes back to the parser.
    auto secretFrom = [](std::string* into) {
        return [into](const std::string& file) {
            std::string error;
            auto secret = ReadSecretFile(file, &error);
            if (secret) *into = *secret;
            return secret ? std::string() : error;
        };
    };
    // Names the option to use instead by adding "-file" to the refused one, as in --score-key and
    // --score-key-file. An option refused this way therefore needs a counterpart of that name.
    auto refuseSecret = [](const std::string& flag) {
        return flag +
               ": secrets are not taken on the command line (other users can read it); use " +
               flag + "-file FILE or the configuration file";
    };
    // A handler returns an empty text when it accepted the value, otherwise the error to show.
    common::CommandLine line;
    line.Final("--help", "-h", [&] { exitWith(HelpText()); })
        .Final("--version", [&] { exitWith("pellumo-server 0.1\n"); })
        // Read before everything else, above.
        .Value("--config", "--config needs a file", [](const std::string&) { return ""; })
        .Flag("--init-config", [] {})
        .Value("--listen", "--listen needs an address",
               [&](const std::string& v) {
                   o.listen_address = v;
                   return v.empty() ? "--listen needs an address" : "";
               })
        .Value("--port", "--port needs a number",
               [&](const std::string& v) {
                   const auto port = common::ParseNumber<int>(v, 1, 65535);
                   // The field is set only from a number in range, so a refused value never
                   // replaces the one from the file.
                   if (port) o.port = *port;
                   return port ? "" : "--port must be 1 to 65535";
               })
        .Value("--database", "--database needs a path",
               [&](const std::string& v) {
                   // Kept as typed and not joined to the configuration file's folder, so a
                   // relative path here counts from the working directory, as is usual for a shell
                   // command. The other path options below do the same.
                   o.database = v;
                   return v.empty() ? "--database needs a path" : "";
               })
        .Value("--product", "--product needs a name",
               [&](const std::string& v) {
                   o.product = v;
                   // No check here, because ValidateOptions tests the name wherever it came from.
                   return "";
               })
        .Value("--threads", "--threads needs a number",
               [&](const std::string& v) {
                   const auto n = common::ParseNumber<int>(v, 1, 4096);
                   if (n) o.threads = *n;
                   return n ? "" : "--threads must be 1 to 4096";
               })
        .Value("--score-key-file", "--score-key-file needs a file", secretFrom(&o.score_key))
        .Value("--guest-secret-file", "--guest-secret-file needs a file",
               secretFrom(&o.guest_secret))
        .Value("--play-dir", "--play-dir needs a folder",
               [&](const std::string& v) {
                   o.play_dir = v;
                   return v.empty() ? "--play-dir needs a folder" : "";
               })
        .Value("--account-database", "--account-database needs a path",
               [&](const std::string& v) {
                   o.account_database = v;
                   return v.empty() ? "--account-database needs a path" : "";
               })
        .Value("--account-secret-file", "--account-secret-file needs a file",
               secretFrom(&o.account_secret))
        .Value("--account-login-secret-file", "--account-login-secret-file needs a file",
               secretFrom(&o.account_login_secret))
        .Value("--smtp-password-file", "--smtp-password-file needs a file",
               secretFrom(&o.smtp_password))
        .Flag("--no-wal", [&] { o.wal = false; })
        .Flag("--migrate", [&] { o.migrate = true; })
        .Value("--copy-sqlite-to-postgres", "--copy-sqlite-to-postgres needs a SQLite file",
               [&](const std::string& v) {
                   // The path also serves as the sign that the copy was asked for: code below and
                   // in ValidateOptions tests it for being non-empty, so an empty value has to be
                   // refused here.
                   o.copy_from_sqlite = v;
                   return v.empty() ? "--copy-sqlite-to-postgres needs a SQLite file" : "";
               })
        .Flag("--rebuild-ranks", [&] { o.rebuild_ranks = true; })
        .Flag("--access-log", [&] { o.access_log = true; })
        .Flag("--no-access-log", [&] { o.access_log = false; })
        .Value("--log-file", "--log-file needs a file",
               [&](const std::string& v) {
                   o.log_file = v;
                   return v.empty() ? "--log-file needs a file" : "";
               })
        .Refused("--score-key", refuseSecret("--score-key"))
        .Refused("--guest-secret", refuseSecret("--guest-secret"))
        .Refused("--account-secret", refuseSecret("--account-secret"))
        .Refused("--account-login-secret", refuseSecret("--account-login-secret"))
        .Refused("--smtp-password", refuseSecret("--smtp-password"));
    if (auto error = line.Parse(args); !error.empty()) return fail(error);
    // --help and --version leave before the checks below, so they work without any secrets set.
    if (out.action == Action::kExitSuccess) return out;
    // These conditions belong to commands, and wait until here because the back end is known only
    // once the file has been read. If both commands are given without PostgreSQL, the message
    // names --migrate.
    if ((o.migrate || !o.copy_from_sqlite.empty()) && o.backend != Backend::kPostgres) {
        return fail(std::string(o.migrate ? "--migrate" : "--copy-sqlite-to-postgres") +
                    " needs backend = postgres in the configuration file");
    }
    if (o.migrate && !o.copy_from_sqlite.empty())
        return fail("--migrate and --copy-sqlite-to-postgres are separate commands");
    // The one-off commands pass through here too, so they need a complete configuration just as
    // the server does. ServerApp::Create checks again, for options that were not built by
    // ParseOptions.
    if (auto error = ValidateOptions(out.options); !error.empty()) return fail(error);
    return out;
}

// Returns the first problem found, or an empty string. It changes nothing and opens no file, so it
// can be called more than once on the same options.
std::string ValidateOptions(const ServerOptions& options) {
    if (options.backend == Backend::kPostgres) {
        const PostgresSettings& pg = options.postgres;
        if (pg.host.empty() || pg.database.empty() || pg.user.empty())
            return "backend = postgres needs postgres_host, postgres_database and postgres_user";
        // The names are those libpq knows, matched exactly, plus the empty text for a setting that
        // was not given.
        static constexpr const char* kModes[] = {"",        "disable",   "allow",      "prefer",
                                                 "require", "verify-ca", "verify-full"};
        if (std::find(std::begin(kModes), std::end(kModes), pg.sslmode) == std::end(kModes))
            return "postgres_sslmode must be disable, allow, prefer, require, verify-ca or "
                   "verify-full";
    }
    // This and the guest secret are needed with either back end, so a missing one stops the start
    // instead of turning a service off.
    if (options.score_key.size() < 16) {
        return "score_key is missing or shorter than 16 characters (set it in the configuration "
               "file, or start once with --init-config)";
    }
    if (options.guest_secret.size() < 16) {
        return "guest_secret is missing or shorter than 16 characters";
    }
    if (!IsUrlSafe(options.guest_secret)) {
        // The game puts it into the request address without escaping it.
        return "guest_secret may only hold letters, digits, '-', '_', '.' and '~'";
    }
    for (char c : options.score_key) {
        // Without the cast, a platform with signed char would see the bytes of non-ASCII letters
        // as negative and refuse them: 0xC3 is 195 unsigned but -61 signed, which is below 0x20.
        if (static_cast<unsigned char>(c) < 0x20) return "score_key holds a control character";
    }
    const std::string& proxy_key = options.trusted_proxies.key();
    // An empty key means none is set and passes. A key that is set must meet both conditions, the
    // length and the characters.
    if (!proxy_key.empty() && (proxy_key.size() < 16 || !IsUrlSafe(proxy_key))) {
        // It travels in a header: letters and digits hold no surprise there.
        return "trusted_proxy_key must be at least 16 letters, digits, '-', '_', '.' or '~'";
    }
    if (AccountsEnabled(options)) {
        for (auto [key, secret] :
             {std::pair{"account_secret", &options.account_secret},
              std::pair{"account_login_secret", &options.account_login_secret}}) {
            // With account_secret set and account_login_secret empty, AccountsEnabled is true and
            // the second round finds a length of 0, so a half-configured service is refused here.
            // With neither set, the whole block is skipped.
            if (secret->size() < 16) {
                return std::string(key) +
                       " is missing or shorter than 16 characters (the account service needs "
                       "both account_secret and account_login_secret)";
            }
            for (char c : *secret) {
                if (static_cast<unsigned char>(c) < 0x20)
                    return std::string(key) + " holds a control character";
            }
        }
    }
    if (!options.smtp_url.empty()) {
        const bool scheme =
            options.smtp_url.rfind("smtp://", 0) == 0 || options.smtp_url.rfind("smtps://", 0) == 0;
        // A login in the address would end up in the log with it.
        if (!scheme || options.smtp_url.find('@') != std::string::npos) {
            return "smtp_url must be smtp://HOST[:PORT] or smtps://HOST[:PORT] (the login goes "
                   "in smtp_user and smtp_password)";
        }
    }
    // Checked in this direction only: a password without a user is let through.
    if (!options.smtp_user.empty() && options.smtp_password.empty()) {
        return "smtp_user is set but smtp_password is not";
    }
    if (options.mail_from.find('@') == std::string::npos ||
        options.mail_from.find_first_of("<>\r\n\t ,") != std::string::npos) {
        return "mail_from must be a plain address such as pellumo@example.com";
    }
    if (options.rebuild_ranks && options.migrate) {
        return "--migrate and --rebuild-ranks are separate commands";
    }
    // The copy ran first and the rebuild was silently not done.
    if (options.rebuild_ranks && !options.copy_from_sqlite.empty()) {
        return "--copy-sqlite-to-postgres and --rebuild-ranks are separate commands";
    }
    // Only rank sets in Redis outlive the process, so without Redis there is nothing for a
    // separate command to rebuild.
    if (options.rebuild_ranks &&
        (options.redis.address.empty() || options.backend != Backend::kPostgres)) {
        return "--rebuild-ranks needs backend = postgres and redis = ADDRESS in the "
               "configuration file";
    }
    // True when exactly one of the two is empty. Both empty means plain HTTP and passes, as do
    // both set; whether the files can be read is not tested here.
    if (options.tls_certificate.empty() != options.tls_key.empty()) {
        return "tls_certificate and tls_key go together: set both or neither";
    }
    // Also catches the empty name that the --product handler lets through. Tabs and line breaks
    // are refused because the name goes into score table names and into the one-line entries of
    // the configuration file.
    if (options.product.empty() || options.product.size() > 64 ||
        options.product.find_first_of("\t\r\n") != std::string::npos) {
        return "product must be a name of 1 to 64 characters";
    }
    return {};
}

}  // namespace pellumo::server
