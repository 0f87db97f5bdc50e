// SPDX-License-Identifier: Apache-2.0
#include "server/open_stores.h"

#include "server/base/server_log.h"
#include "server/stores/cached_rank_store.h"
#include "server/stores/memory/memory_rank_store.h"

namespace pellumo::server {

// Turns the program's settings into opened stores. OpenSqliteScores gives the rows and an
// in-memory rank store to a ScoreCentre, or returns null when the rows do not open. OpenRankStore
// chooses memory or Redis by whether an address is set. It and RebuildRanksCommand both use
// RankOptionsFrom, so the command marks the rank sets under the same prefix the server reads.
std::unique_ptr<ScoreCentre> OpenSqliteScores(const SqliteOptions& options, std::string* error) {
    auto rows = SqliteScoreRows::Open(options, error);
    if (!rows) return nullptr;
    return std::make_unique<ScoreCentre>(std::move(rows), std::make_unique<MemoryRankStore>());
}

RedisRankOptions RankOptionsFrom(const RedisSettings& settings) {
    RedisRankOptions options;
    options.redis.address = settings.address;
    options.redis.user = settings.user;
    options.redis.password = settings.password;
    options.prefix = settings.prefix;
    options.lease_ms = settings.lease_ms;
    return options;
}

std::unique_ptr<RankStore> OpenRankStore(const ServerOptions& options, Clock clock) {
    if (options.redis.address.empty()) {
        LogLine(
            "pellumo-server: no redis in the configuration: ranks and pages from this "
            "process's memory, right only while it is the database's one server");
        return std::make_unique<MemoryRankStore>();
    }
    auto store = std::make_unique<RedisRankStore>(RankOptionsFrom(options.redis));
    // Serving starts anyway: submissions are stored, and ranks come back with Redis.
    std::string error;
    // A failed check is only logged; the store is returned either way, so a caller gets no null
    // here.
    if (!store->Check(&error)) {
        LogLine("pellumo-server: " + error +
                "; ranks and pages are refused until it answers, submissions are stored");
    }
    return std::make_unique<CachedRankStore>(std::move(store), std::move(clock), kPageKeepMs);
}

std::string RebuildRanksCommand(const ServerOptions& options, std::vector<std::string>* lines) {
    RedisRankStore store(RankOptionsFrom(options.redis));
    std::string error;
    // Nothing is marked unless the check succeeds first, and lines stays untouched on failure. An
    // empty text means success to the caller, so a failing call has to fill error.
    if (!store.Check(&error) || !store.InvalidateAll(&error)) return error;
    lines->push_back("every rank set in Redis at " + options.redis.address +
                     " is marked for a rebuild from the database");
    return {};
}

}  // namespace pellumo::server
