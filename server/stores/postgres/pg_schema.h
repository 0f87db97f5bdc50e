// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "server/stores/postgres/pg_db.h"

namespace pellumo::server {

// The PostgreSQL schema is changed only by numbered migrations, run on
// purpose (`pellumo-server --migrate`), never as a side effect of a start:
// several processes share the database, and a change of schema is a step an
// operator takes once.

// The version this build reads and writes.
int PostgresSchemaVersion();

// Brings the database up to PostgresSchemaVersion(), each migration in the
// same transaction as the version it leaves behind. Two processes migrating
// at once take turns. A database of a newer version is refused. Returns an
// error text, or empty; `applied` gets a line for each migration run.
// `up_to` stops at an older version, as a database of an older build is.
std::string MigratePostgres(pg::Connection& conn, std::vector<std::string>* applied,
                            int up_to = PostgresSchemaVersion());

// The SQLSTATE pellumo_commit_score raises for an entry no longer as read.
inline constexpr const char* kStaleEntryState = "PM409";

// Empty when the database is at exactly the version this build needs; else
// the line the server refuses to start with.
std::string CheckPostgresSchema(pg::Connection& conn);

}  // namespace pellumo::server
