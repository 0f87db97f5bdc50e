// SPDX-License-Identifier: Apache-2.0
#include "server/stores/postgres/pg_db.h"

#include <poll.h>

#include <charconv>
#include <cstring>

namespace pellumo::server::pg {

namespace {

std::string TrimmedError(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

constexpr int kTransactionAttempts = 8;

// Failures worth running the whole transaction again for.
bool Retryable(const std::string& state) {
    return state == "40001" || state == "40P01";
}

}  // namespace

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

bool Result::ok() const {
    const ExecStatusType status = result_ ? PQresultStatus(result_) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string Result::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column), size_t(PQgetlength(result_, row, column)));
}

int64_t Result::Int(int row, int column) const {
    const char* text = PQgetvalue(result_, row, column);
    int64_t value = 0;
    std::from_chars(text, text + PQgetlength(result_, row, column), value);
    return value;
}

bool Result::Bool(int row, int column) const {
    return PQgetvalue(result_, row, column)[0] == 't';
}

std::string Result::Bytes(int row, int column) const {
    size_t size = 0;
    unsigned char* raw = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &size);
    if (!raw) return {};
    std::string bytes(reinterpret_cast<char*>(raw), size);
    PQfreemem(raw);
    return bytes;
}

int64_t Result::Affected() const {
    const char* text = result_ ? PQcmdTuples(result_) : "";
    int64_t value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

std::string Result::State() const {
    const char* state = result_ ? PQresultErrorField(result_, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

bool Result::EndsSession() const {
    const char* severity =
        result_ ? PQresultErrorField(result_, PG_DIAG_SEVERITY_NONLOCALIZED) : nullptr;
    return severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
}

std::string Result::Constraint() const {
    const char* name = result_ ? PQresultErrorField(result_, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    return name ? name : "";
}

std::string Result::Error() const {
    return TrimmedError(result_ ? PQresultErrorMessage(result_) : "no result");
}

std::unique_ptr<Connection> Connection::Open(const ConnectOptions& options, std::string* error) {
    const std::string port = std::to_string(options.port);
    const std::string timeout = "10";
    std::vector<const char*> keys, values;
    auto add = [&](const char* key, const std::string& value) {
        if (value.empty()) return;
        keys.push_back(key);
        values.push_back(value.c_str());
    };
    add("host", options.host);
    add("port", port);
    add("dbname", options.database);
    add("user", options.user);
    add("password", options.password);
    add("sslmode", options.sslmode);
    add("application_name", options.application_name);
    add("connect_timeout", timeout);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        if (error) {
            *error = "cannot connect to PostgreSQL (database " + options.database + " on " +
                     options.host +
                     "): " + TrimmedError(conn ? PQerrorMessage(conn) : "out of memory");
        }
        PQfinish(conn);
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(conn));
    // Times are stored as milliseconds, so nothing depends on the session's zone.
    if (!connection->Exec("SET TIME ZONE 'UTC'; SET client_min_messages = warning").ok()) {
        if (error) *error = "cannot set up a PostgreSQL session: " + connection->LastError();
        return nullptr;
    }
    return connection;
}

Connection::~Connection() {
    PQfinish(conn_);
}

Result Connection::Note(Result result) {
    if (!result.ok()) {
        last_state_ = result.State();
        // The server closes the connection after a FATAL error (terminated
        // by an administrator, a restart), which libpq may not have seen
        // yet: it must not be used again as it is.
        if (result.EndsSession()) abandoned_ = true;
    }
    return result;
}

Result Connection::Exec(const char* sql) {
    return Note(Result(PQexec(conn_, sql)));
}

Result Connection::Run(const char* sql, std::initializer_list<Param> params) {
    return Run(sql, std::vector<Param>(params));
}

// Values, lengths and formats of the parameters as libpq takes them.
struct Connection::Bound {
    explicit Bound(const std::vector<Param>& params) {
        for (const Param& p : params) {
            values.push_back(p.null() ? nullptr : p.text().data());
            lengths.push_back(int(p.text().size()));
            formats.push_back(p.binary() ? 1 : 0);
        }
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
};

const std::string* Connection::Prepared(const char* sql, int params, Result* failure) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        const std::string name = "s" + std::to_string(prepared_.size() + 1);
        Result prepared(PQprepare(conn_, name.c_str(), sql, params, nullptr));
        if (!prepared.ok()) {
            *failure = Note(std::move(prepared));
            return nullptr;
        }
        it = prepared_.emplace(sql, name).first;
    }
    return &it->second;
}

Result Connection::Run(const char* sql, const std::vector<Param>& params) {
    Result failure;
    const std::string* name = Prepared(sql, int(params.size()), &failure);
    if (!name) return failure;
    const Bound bound(params);
    return Note(Result(PQexecPrepared(conn_, name->c_str(), int(params.size()), bound.values.data(),
                                      bound.lengths.data(), bound.formats.data(), 0)));
}

Connection::Together Connection::CommitTogether(const std::vector<Statement>& statements,
                                                std::vector<Result>* results) {
    results->clear();
    std::vector<const std::string*> names;
    for (const Statement& statement : statements) {
        Result failure;
        names.push_back(Prepared(statement.sql, int(statement.params->size()), &failure));
        if (!names.back()) return Together::kNotCommitted;
    }
    if (!PQenterPipelineMode(conn_)) return Together::kNotCommitted;
    // Everything is sent before anything is read; the answers of a batch
    // are a few kilobytes, far less than the socket holds, so neither side
    // waits for the other to read.
    bool sent = PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (size_t i = 0; sent && i < statements.size(); ++i) {
        const Bound bound(*statements[i].params);
        sent =
            PQsendQueryPrepared(conn_, names[i]->c_str(), int(bound.values.size()),
                                bound.values.data(), bound.lengths.data(), bound.formats.data(), 0);
    }
    sent = sent && PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
           PQpipelineSync(conn_);
    // One answer for each query sent (each ends with a null), then the sync's.
    std::vector<Result> answers;
    const size_t expected = statements.size() + 2;
    bool synced = false;
    int nulls = 0;
    while (sent && !synced && nulls < 2 && !Broken()) {
        PGresult* raw = PQgetResult(conn_);
        nulls = raw ? 0 : nulls + 1;
        if (!raw) continue;  // the end of one query's answer
        const ExecStatusType status = PQresultStatus(raw);
        Result answer(raw);
        if (status == PGRES_PIPELINE_SYNC) {
            synced = true;
        } else if (answers.size() < expected) {
            // The statements skipped after a failure keep its SQLSTATE.
            answers.push_back(status == PGRES_PIPELINE_ABORTED ? std::move(answer)
                                                               : Note(std::move(answer)));
        }
    }
    if (!synced || !PQexitPipelineMode(conn_)) {
        // Whatever the server got or did is unknown, and the connection is
        // in no state for another statement: it is opened afresh.
        abandoned_ = true;
        return Together::kUnknown;
    }
    // Every answer came: a failure among them undid the transaction.
    if (answers.size() != expected) return Together::kNotCommitted;
    for (const Result& answer : answers) {
        if (!answer.ok()) return Together::kNotCommitted;
    }
    if (answers.back().Command() != "COMMIT") return Together::kNotCommitted;
    for (size_t i = 0; i < statements.size(); ++i) results->push_back(std::move(answers[i + 1]));
    return Together::kCommitted;
}

bool Connection::DroppedWhileIdle() {
    if (Broken()) return true;
    // An idle connection has nothing to read: anything there is the server
    // ending it (a FATAL message, then the end of the stream, which may not
    // have come yet), so it is not used again.
    pollfd ready{PQsocket(conn_), POLLIN, 0};
    return ready.fd < 0 || ::poll(&ready, 1, 0) != 0;
}

bool Connection::Reset() {
    PQreset(conn_);
    prepared_.clear();
    abandoned_ = false;
    return PQstatus(conn_) == CONNECTION_OK &&
           Exec("SET TIME ZONE 'UTC'; SET client_min_messages = warning").ok();
}

std::string Connection::LastError() const {
    return TrimmedError(PQerrorMessage(conn_));
}

std::unique_ptr<Pool> Pool::Open(const ConnectOptions& options, int size, std::string* error) {
    std::unique_ptr<Pool> pool(new Pool(options, size < 1 ? 1 : size));
    // One connection now, so a wrong setting is found at start, not at the first request.
    auto first = Connection::Open(options, error);
    if (!first) return nullptr;
    pool->idle_.push_back(std::move(first));
    pool->open_ = 1;
    return pool;
}

Pool::Lease::~Lease() {
    if (!conn_) return;
    // A connection goes back only outside any transaction.
    if (PQtransactionStatus(conn_->handle()) != PQTRANS_IDLE) conn_->Exec("ROLLBACK");
    std::lock_guard lock(pool_->mutex_);
    pool_->idle_.push_back(std::move(conn_));
    pool_->available_.notify_one();
}

Pool::Lease Pool::Acquire() {
    std::unique_ptr<Connection> conn;
    {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
        if (!idle_.empty()) {
            conn = std::move(idle_.back());
            idle_.pop_back();
        } else {
            ++open_;
        }
    }
    if (!conn) {
        conn = Connection::Open(options_, nullptr);
        if (!conn) {
            std::lock_guard lock(mutex_);
            --open_;
            available_.notify_one();
            return Lease(this, nullptr);
        }
    } else if (conn->DroppedWhileIdle() && !conn->Reset()) {
        // The database went away; the slot is free for a later attempt.
        conn.reset();
        std::lock_guard lock(mutex_);
        --open_;
        available_.notify_one();
        return Lease(this, nullptr);
    }
    return Lease(this, std::move(conn));
}

Result Pool::Run(const char* sql, std::initializer_list<Param> params) {
    Lease lease = Acquire();
    if (!lease.get()) return Result();
    return lease->Run(sql, params);
}

Result Pool::RunAtomic(const char* sql, const std::vector<Param>& params) {
    Result result;
    for (int attempt = 0; attempt < kTransactionAttempts; ++attempt) {
        Lease lease = Acquire();
        if (!lease.get()) return Result();
        result = lease->Run(sql, params);
        if (result.ok() || !Retryable(result.State())) return result;
    }
    return result;
}

TxOutcome Pool::Transaction(const std::function<TxOutcome(Connection&)>& body) {
    for (int attempt = 0; attempt < kTransactionAttempts; ++attempt) {
        Lease lease = Acquire();
        if (!lease.get()) return TxOutcome::kFailed;
        Connection& conn = *lease.get();
        conn.ClearState();
        if (!conn.Exec("BEGIN").ok()) {
            if (conn.Broken()) continue;  // reconnects on the next attempt
            return TxOutcome::kFailed;
        }
        const TxOutcome outcome = body(conn);
        if (outcome != TxOutcome::kCommit) {
            // A body that failed on a conflict with another process runs again.
            const std::string state = conn.last_state();
            conn.Exec("ROLLBACK");
            if (outcome == TxOutcome::kFailed && (conn.Broken() || Retryable(state))) continue;
            return outcome;
        }
        Result commit = conn.Exec("COMMIT");
        if (commit.ok() && commit.Command() == "COMMIT") return TxOutcome::kCommit;
        // A connection lost during COMMIT leaves the outcome unknown: not run again.
        if (!Retryable(commit.State())) return TxOutcome::kFailed;
    }
    return TxOutcome::kFailed;
}

}  // namespace pellumo::server::pg
