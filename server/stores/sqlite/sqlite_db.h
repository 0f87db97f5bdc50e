// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pellumo::server::sqlite {

// How long a connection waits for another one's lock before it gives up.
constexpr int kBusyTimeoutMs = 5000;

// A prepared statement borrowed from a connection's cache. Values only ever
// reach SQLite through Bind(), never through the SQL text. The statement is
// reset when the borrow ends, so a forgotten Reset() cannot keep a read
// transaction open.
class Stmt {
  public:
    explicit Stmt(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() {
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }

    bool ok() const { return stmt_ != nullptr; }
    Stmt& Bind(int index, int64_t value) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Stmt& Bind(int index, std::string_view text) {
        if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindBlob(int index, const void* data, size_t size) {
        if (stmt_) sqlite3_bind_blob(stmt_, index, data, int(size), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
    int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               size_t(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    std::string_view Blob(int column) const {
        const void* p = sqlite3_column_blob(stmt_, column);
        return p ? std::string_view(static_cast<const char*>(p),
                                    size_t(sqlite3_column_bytes(stmt_, column)))
                 : std::string_view();
    }

  private:
    sqlite3_stmt* stmt_;
};

// One connection, used by one thread at a time.
class Database {
  public:
    static std::unique_ptr<Database> Open(const std::string& path, std::string* error);
    // A database file of the server user's alone (mode 0600, whatever the
    // umask), with foreign keys on and `schema` (idempotent SQL) at `version`:
    // a new file is set up, a file of another kind or version is refused.
    // `kind` names it in errors ("account", "games").
    static std::unique_ptr<Database> OpenPrivate(const std::string& path, bool wal,
                                                 const char* schema, int version,
                                                 const std::string& kind, std::string* error);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool Exec(const char* sql);
    // `sql` must be a string literal: the cache is keyed by its address.
    Stmt Prepare(const char* sql);
    std::string LastError() const;
    int64_t Changes() const { return sqlite3_changes64(db_); }
    sqlite3* handle() const { return db_; }

  private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    std::map<const char*, sqlite3_stmt*> cache_;
};

}  // namespace pellumo::server::sqlite
