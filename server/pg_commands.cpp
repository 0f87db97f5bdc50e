// SPDX-License-Identifier: Apache-2.0
#include "server/pg_commands.h"

#include "server/stores/postgres/pg_schema.h"

namespace pellumo::server {

std::optional<pg::ConnectOptions> PostgresConnectOptions(const ServerOptions& options,
                                                         std::string* error) {
    const PostgresSettings& s = options.postgres;
    pg::ConnectOptions connect;
    connect.host = s.host;
    connect.port = s.port;
    connect.database = s.database;
    connect.user = s.user;
    connect.sslmode = s.sslmode;
    // An empty password_file is no error: the password keeps its default and the other settings go
    // out as they are. With a file named, a failed read ends the function, ReadSecretFile having
    // been handed `error`.
    if (!s.password_file.empty()) {
        auto password = ReadSecretFile(s.password_file.string(), error);
        if (!password) return std::nullopt;
        connect.password = *password;
    }
    return connect;
}

std::string MigrateCommand(const ServerOptions& options, std::vector<std::string>* lines) {
    std::string error;
    auto connect = PostgresConnectOptions(options, &error);
    if (!connect) return error;
    auto conn = pg::Connection::Open(*connect, &error);
    if (!conn) return error;
    std::vector<std::string> applied;
    // A non-empty text from MigratePostgres becomes the command's own error, and `lines` then
    // stays untouched.
    if (auto refused = MigratePostgres(*conn, &applied); !refused.empty()) return refused;
    if (lines) {
        *lines = applied;
        // With nothing in `applied` this is the only line, and it ends in "already".
        lines->push_back("database " + options.postgres.database + " is at schema version " +
                         std::to_string(PostgresSchemaVersion()) +
                         (applied.empty() ? " already" : ""));
    }
    return {};
}

}  // namespace pellumo::server
