// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/server_options.h"
#include "server/stores/postgres/pg_db.h"

namespace pellumo::server {

// How to reach the configured PostgreSQL database, with the password read
// from its file; nullopt with `error` when the file cannot be read.
std::optional<pg::ConnectOptions> PostgresConnectOptions(const ServerOptions& options,
                                                         std::string* error);

// pellumo-server --migrate: brings the configured database up to this
// build's schema. Returns an error text, or empty; `lines` says what it did.
std::string MigrateCommand(const ServerOptions& options, std::vector<std::string>* lines);

}  // namespace pellumo::server
