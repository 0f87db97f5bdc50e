// SPDX-License-Identifier: Apache-2.0
#include "server/stores/sqlite/sqlite_db.h"

#include <fcntl.h>
#include <unistd.h>

namespace pellumo::server::sqlite {

std::unique_ptr<Database> Database::OpenPrivate(const std::string& path, bool wal,
                                                const char* schema, int schema_version,
                                                const std::string& kind, std::string* error) {
    // The journal files SQLite makes take the mode of the database file.
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
        ::close(fd);
    }
    std::string why;
    auto db = Open(path, &why);
    auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return nullptr;
    };
    if (!db) return fail(why);
    if (wal) {
        Stmt mode = db->Prepare("PRAGMA journal_mode = WAL");
        if (mode.Step() != SQLITE_ROW || mode.Text(0) != "wal")
            return fail("cannot use write-ahead logging: " + db->LastError());
    }
    // Foreign keys are a per-connection setting that SQLite ignores inside a transaction, so this
    // comes before BEGIN.
    if (!db->Exec(wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL") ||
        !db->Exec("PRAGMA foreign_keys = ON")) {
        return fail(db->LastError());
    }
    int version = 0;
    int64_t objects = 0;
    {
        Stmt v = db->Prepare("PRAGMA user_version");
        if (v.Step() == SQLITE_ROW) version = int(v.Int(0));
        Stmt n = db->Prepare("SELECT COUNT(*) FROM sqlite_master");
        if (n.Step() == SQLITE_ROW) objects = n.Int(0);
    }
    // Version 0 with no objects is a new file. Version 0 with tables is someone else's, and 2
    // where 1 is needed is refused as well.
    if (version != schema_version && (version != 0 || objects != 0)) {
        return fail(version == 0 ? "not a pellumo-server " + kind + " database"
                                 : kind + " schema " + std::to_string(version) +
                                       ", this server needs " + std::to_string(schema_version));
    }
    const std::string set_version = "PRAGMA user_version = " + std::to_string(schema_version);
    // Tables and version are committed together; tables left at version 0 would be refused on the
    // next open.
    if (!db->Exec("BEGIN IMMEDIATE") || !db->Exec(schema) || !db->Exec(set_version.c_str()) ||
        !db->Exec("COMMIT")) {
        // Read before ROLLBACK replaces the message.
        const std::string what = "cannot create the " + kind + " tables: " + db->LastError();
        db->Exec("ROLLBACK");
        return fail(what);
    }
    return db;
}

std::unique_ptr<Database> Database::Open(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // A failed open usually still yields a handle that must be closed; closing null does
        // nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Several connections share the file; a writer busy with a checkpoint
    // should make a reader wait briefly, not fail.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() {
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

bool Database::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A failed prepare is not cached, so it is tried again next time; its empty Stmt makes Step return
// SQLITE_MISUSE. Borrow one SQL text only once at a time, as both borrowers would share a
// statement.
Stmt Database::Prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return Stmt(it->second);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        return Stmt(nullptr);
    }
    cache_.emplace(sql, stmt);
    return Stmt(stmt);
}

std::string Database::LastError() const {
    return sqlite3_errmsg(db_);
}

}  // namespace pellumo::server::sqlite
