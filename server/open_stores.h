// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/base/clock.h"
#include "server/scores/score_centre.h"
#include "server/server_options.h"
#include "server/stores/rank_store.h"
#include "server/stores/redis/redis_rank_store.h"
#include "server/stores/sqlite/sqlite_score_rows.h"

namespace pellumo::server {

// Where the options meet the back ends: no store sees ServerOptions, the
// program turns them into each store's own options here.

// The SQLite back end: the score centre over the rows of one file, with the
// rank sets in this process's memory, filled from the file on first use. So
// a rank, a page or a score costs no database access at all, and a
// submission that does not improve anything costs one appended row.
std::unique_ptr<ScoreCentre> OpenSqliteScores(const SqliteOptions& options, std::string* error);

RedisRankOptions RankOptionsFrom(const RedisSettings& settings);

// The rank sets of a server on PostgreSQL: in Redis when one is configured,
// shared with every server on it, with the pages read kept for
// kPageKeepMs by `clock`; else in this process's memory, which is right only
// while this process is the database's one server.
std::unique_ptr<RankStore> OpenRankStore(const ServerOptions& options, Clock clock);
inline constexpr int64_t kPageKeepMs = 500;

// Marks every rank set in the configured Redis for a rebuild from the
// durable rows: each is rebuilt when it is next read. Returns an error
// text, or empty; `lines` says what it did.
std::string RebuildRanksCommand(const ServerOptions& options, std::vector<std::string>* lines);

}  // namespace pellumo::server
