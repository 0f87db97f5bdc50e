// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "server/server_options.h"

namespace pellumo::server {

// pellumo-server --copy-sqlite-to-postgres FILE: copies the SQLite score
// database FILE, and the account and games databases beside it (or where
// account_database and games_database name them), into the configured
// PostgreSQL database. The target must be migrated and empty; everything goes
// in one transaction, so a failure leaves it empty. The SQLite files are only
// read, each in one read transaction. Returns an error text, or empty;
// `lines` counts what was copied.
std::string CopySqliteToPostgres(const ServerOptions& options, std::vector<std::string>* lines);

}  // namespace pellumo::server
