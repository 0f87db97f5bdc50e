// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo::server::pg {

// Where the database is. Handed to libpq as separate keywords, never pasted
// into a connection string, so no setting can smuggle in another one.
struct ConnectOptions {
    std::string host;  // a name, an address, or a socket folder (starts with '/')
    int port = 5432;
    std::string database;
    std::string user;
    std::string password;  // from the password file; never logged
    std::string sslmode;   // empty: libpq's default (prefer)
    std::string application_name = "pellumo-server";
};

// A value bound to $1, $2, ...: values reach the server only as parameters.
class Param {
  public:
    Param(int64_t value) : text_(std::to_string(value)) {}
    Param(int value) : text_(std::to_string(value)) {}
    Param(bool value) : text_(value ? "t" : "f") {}
    Param(std::string_view text) : text_(text) {}
    Param(const std::string& text) : text_(text) {}
    Param(const char* text) : text_(text) {}
    // Raw bytes for a bytea column, sent in binary.
    static Param Bytes(std::string_view bytes) {
        Param p{bytes};
        p.binary_ = true;
        return p;
    }
    // SQL NULL.
    static Param Null() {
        Param p{""};
        p.null_ = true;
        return p;
    }
    const std::string& text() const { return text_; }
    bool binary() const { return binary_; }
    bool null() const { return null_; }

  private:
    std::string text_;
    bool binary_ = false;
    bool null_ = false;
};

class Result {
  public:
    explicit Result(PGresult* result = nullptr) : result_(result) {}
    Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    Result& operator=(Result&& other) noexcept;
    Result(const Result&) = delete;
    ~Result() { PQclear(result_); }

    // The statement ran (command or rows).
    bool ok() const;
    int rows() const { return result_ ? PQntuples(result_) : 0; }
    int columns() const { return result_ ? PQnfields(result_) : 0; }
    bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column); }
    std::string Text(int row, int column) const;
    int64_t Int(int row, int column) const;
    bool Bool(int row, int column) const;
    // A bytea column (the server sends it in hex).
    std::string Bytes(int row, int column) const;
    int64_t Affected() const;
    // The command tag, such as "COMMIT" (a failed transaction answers "ROLLBACK").
    std::string Command() const { return result_ ? PQcmdStatus(result_) : ""; }
    // The SQLSTATE of a failure, such as "23505" for a unique violation.
    std::string State() const;
    // A FATAL (or PANIC) error: the server ended the session.
    bool EndsSession() const;
    // Which constraint refused the row, for a unique violation.
    std::string Constraint() const;
    std::string Error() const;

  private:
    PGresult* result_;
};

inline constexpr const char* kUniqueViolation = "23505";

// One connection, used by one thread at a time. Statements are prepared on
// first use and kept for the connection's life.
class Connection {
  public:
    static std::unique_ptr<Connection> Open(const ConnectOptions& options, std::string* error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Fixed SQL without parameters (schema, BEGIN, COMMIT).
    Result Exec(const char* sql);
    // `sql` must be a string literal: it names the prepared statement.
    Result Run(const char* sql, std::initializer_list<Param> params = {});
    Result Run(const char* sql, const std::vector<Param>& params);
    struct Statement {
        const char* sql;  // a string literal, as for Run
        const std::vector<Param>* params;
    };
    enum class Together {
        kCommitted,
        kNotCommitted,  // nothing is; a transaction left open is still to be rolled back
        kUnknown,       // the connection was lost on the way: it may have committed
    };
    // The statements in one transaction, sent with its BEGIN and COMMIT in
    // one round trip; when committed, each statement's result in `results`.
    Together CommitTogether(const std::vector<Statement>& statements, std::vector<Result>* results);
    bool Broken() const { return abandoned_ || PQstatus(conn_) != CONNECTION_OK; }
    // Broken, or being closed by the server while it sat idle (a restart,
    // an administrator): found without a round trip, before a statement
    // whose outcome would then be unknown is sent on it.
    bool DroppedWhileIdle();
    // Connects again after the server went away; prepared statements are gone with it.
    bool Reset();
    std::string LastError() const;
    // The SQLSTATE of the last statement that failed here.
    const std::string& last_state() const { return last_state_; }
    void ClearState() { last_state_.clear(); }
    PGconn* handle() const { return conn_; }

  private:
    explicit Connection(PGconn* conn) : conn_(conn) {}
    Result Note(Result result);
    struct Bound;
    // The name `sql` is prepared under on this connection; null with the
    // failure when it cannot be prepared.
    const std::string* Prepared(const char* sql, int params, Result* failure);
    PGconn* conn_;
    bool abandoned_ = false;  // left mid-exchange: must connect afresh before any use
    std::string last_state_;
    std::map<const char*, std::string> prepared_;
};

// What a transaction body says.
enum class TxOutcome {
    kCommit,    // commit what it did
    kRollback,  // undo it; the call still succeeded (a refusal)
    kFailed,    // undo it; the call failed
};

// A fixed number of connections shared by the request threads, opened as
// they are first needed. One more thread than connections waits its turn.
class Pool {
  public:
    static std::unique_ptr<Pool> Open(const ConnectOptions& options, int size, std::string* error);

    class Lease {
      public:
        Lease(Pool* pool, std::unique_ptr<Connection> conn) : pool_(pool), conn_(std::move(conn)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Connection* get() const { return conn_.get(); }
        Connection* operator->() const { return conn_.get(); }

      private:
        Pool* pool_;
        std::unique_ptr<Connection> conn_;
    };

    // A connection, or null when the database cannot be reached.
    Lease Acquire();
    const ConnectOptions& options() const { return options_; }

    // One statement in a transaction of its own, on any connection; a
    // failed result when no connection can be had.
    Result Run(const char* sql, std::initializer_list<Param> params = {});

    // One statement that is a whole transaction by itself (it commits as it
    // ends), run again after a serialization failure or deadlock, which undid
    // it. Never run again after the connection broke: it may have committed.
    Result RunAtomic(const char* sql, const std::vector<Param>& params);

    // Runs `body` in a transaction and commits it. Serialization failures and
    // deadlocks between processes are run again from the start, so a body
    // must keep its results in variables it sets afresh on each run.
    // kCommit or kRollback as the body said; kFailed when it or the commit failed.
    TxOutcome Transaction(const std::function<TxOutcome(Connection&)>& body);

  private:
    Pool(ConnectOptions options, int size) : options_(std::move(options)), size_(size) {}
    ConnectOptions options_;
    int size_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
};

}  // namespace pellumo::server::pg
