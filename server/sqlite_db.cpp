/*
 * Opens SQLite connections and hands out prepared statements from a cache held by each connection,
 * so a repeated query is not compiled again.
 */
#include "server/sqlite_db.h"

namespace pellumo::server::sqlite {

std::unique_ptr<Database> Database::Open(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually gives back a handle even when opening fails; it has to be closed, after
        // its message was copied.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Several connections share the file; a writer busy with a checkpoint
    // should make a reader wait briefly, not fail.
    sqlite3_busy_timeout(db, 5000);
    return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

bool Database::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Stmt Database::Prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return Stmt(it->second);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        // A failed statement is not cached, so the next call tries again.
        return Stmt(nullptr);
    }
    cache_.emplace(sql, stmt);
    return Stmt(stmt);
}

std::string Database::LastError() const {
    return sqlite3_errmsg(db_);
}

}  // namespace pellumo::server::sqlite
