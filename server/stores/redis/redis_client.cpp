// SPDX-License-Identifier: Apache-2.0
#include "server/stores/redis/redis_client.h"

#include <hiredis/hiredis.h>
#include <signal.h>

#include "common/command_line.h"

namespace pellumo::server {

namespace {

// How long calls fail at once after a call failed.
constexpr auto kRetryPause = std::chrono::milliseconds(100);

// hiredis writes with write(), which raises SIGPIPE on a connection Redis
// has closed. As libpq does, the signal is held back for the calling thread
// while it talks to Redis and a SIGPIPE raised meanwhile is taken away, so a
// program that never ignored the signal is not killed by a Redis restart.
class SigpipeGuard {
  public:
    // The old mask is kept for the destructor, and a SIGPIPE already pending is noted, because
    // that one is not this guard's to take away.
    SigpipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeGuard() {
        sigset_t pending;
        sigpending(&pending);
        // Taken off while still blocked: restoring the mask first would deliver it. The zero
        // timeout makes sigtimedwait poll instead of wait.
        if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    // A copy would restore the mask a second time.
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  private:
    sigset_t pipe_;
    sigset_t old_;
    bool was_pending_ = false;
};

// Whole seconds, and the rest in microseconds: 1500 ms gives {1, 500000}.
timeval ToTimeval(int ms) {
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

// Recurses through arrays, so the result owns everything and the caller can free the reply right
// after. Types without a case of their own, nil among them, become kNil.
RedisValue Copy(const redisReply* reply) {
    RedisValue value;
    switch (reply->type) {
        case REDIS_REPLY_INTEGER:
            value.type = RedisValue::Type::kInteger;
            value.integer = reply->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_ERROR:
            value.type = reply->type == REDIS_REPLY_STRING   ? RedisValue::Type::kString
                         : reply->type == REDIS_REPLY_STATUS ? RedisValue::Type::kStatus
                                                             : RedisValue::Type::kError;
            // The length is passed because a Redis string may hold zero bytes.
            value.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_ARRAY:
            value.type = RedisValue::Type::kArray;
            value.items.reserve(reply->elements);
            for (size_t i = 0; i < reply->elements; ++i)
                value.items.push_back(Copy(reply->element[i]));
            break;
        default:
            value.type = RedisValue::Type::kNil;
    }
    return value;
}

// Only fills hiredis's output buffer; the first redisGetReply sends it. The pointers into `args`
// are needed just until the call returns, since hiredis formats the command into its own buffer.
void AppendArgv(redisContext* context, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    redisAppendCommandArgv(context, int(argv.size()), argv.data(), lengths.data());
}

}  // namespace

bool ParseRedisAddress(const std::string& address, std::string* unix_path, std::string* host,
                       int* port, std::string* error) {
    unix_path->clear();
    host->clear();
    if (address.rfind("unix:", 0) == 0) {
        *unix_path = address.substr(5);
        if (unix_path->empty() || (*unix_path)[0] != '/') {
            *error = "a Redis socket address is unix:/absolute/path";
            return false;
        }
        return true;
    }
    // The last colon, since an IPv6 host holds others: "[::1]:6379" splits into "[::1]" and 6379,
    // and the brackets go below.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        *error = "the Redis address must be HOST:PORT or unix:/path/to/socket";
        return false;
    }
    *host = address.substr(0, colon);
    if (host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
    const auto number = common::ParseNumber<int>(address.substr(colon + 1), 1, 65535);
    // The host is tested after the brackets are gone, so "[]:6379" is refused too.
    if (!number || host->empty()) {
        *error = "the Redis address must be HOST:PORT with a port of 1 to 65535";
        return false;
    }
    *port = *number;
    return true;
}

struct RedisClient::Connection {
    redisContext* context = nullptr;
    ~Connection() {
        if (context) redisFree(context);
    }
};

RedisClient::RedisClient(RedisOptions options) : options_(std::move(options)) {}

RedisClient::~RedisClient() = default;

// Puts the client into the state where Acquire refuses calls. Only the probing call may clear
// probing_: a call already under way when the trouble began can fail here as well, and must not
// let a second probe in.
void RedisClient::Failed(const std::string& error, bool probe) {
    std::lock_guard lock(mutex_);
    answering_ = false;
    if (probe) probing_ = false;
    retry_after_ = std::chrono::steady_clock::now() + kRetryPause;
    last_error_ = error;
}

std::unique_ptr<RedisClient::Connection> RedisClient::Acquire(std::string* error, bool* probe) {
    *probe = false;
    {
        std::lock_guard lock(mutex_);
        if (!answering_) {
            // Everybody but one prober gets the stored error at once, both during the pause after
            // a failure and for as long as the probe is out.
            if (probing_ || std::chrono::steady_clock::now() < retry_after_) {
                *error = last_error_;
                return nullptr;
            }
            // The idle connections are to a Redis that stopped answering:
            // the try is made on a fresh one.
            probing_ = true;
            *probe = true;
            idle_.clear();
        } else if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    // Used outside the locked block above, since Failed takes the same mutex, which one thread
    // cannot take twice. Connecting without the lock also keeps a slow connect from holding up
    // other threads.
    auto fail = [&](std::string why) -> std::unique_ptr<Connection> {
        *error = "Redis at " + options_.address + ": " + why;
        Failed(*error, *probe);
        return nullptr;
    };
    std::string path, host;
    int port = 0;
    if (!ParseRedisAddress(options_.address, &path, &host, &port, error)) return fail(*error);
    auto connection = std::make_unique<Connection>();
    const timeval connect_timeout = ToTimeval(options_.connect_timeout_ms);
    connection->context = path.empty()
                              ? redisConnectWithTimeout(host.c_str(), port, connect_timeout)
                              : redisConnectUnixWithTimeout(path.c_str(), connect_timeout);
    redisContext* context = connection->context;
    // A null context means hiredis could not allocate one; a refused or timed out connect comes
    // back as a context with err set.
    if (!context) return fail("out of memory");
    if (context->err) return fail(context->errstr);
    // Set before the login, so the AUTH round trip is limited by it as well as the later commands.
    if (redisSetTimeout(context, ToTimeval(options_.command_timeout_ms)) != REDIS_OK)
        return fail("cannot set a timeout");
    if (path.empty()) redisEnableKeepAlive(context);
    // Done once per connection; the idle ones handed out above have been through it. Without a
    // user the command is AUTH password, with one it is AUTH user password.
    if (!options_.password.empty()) {
        std::vector<std::string> auth = {"AUTH"};
        if (!options_.user.empty()) auth.push_back(options_.user);
        auth.push_back(options_.password);
        AppendArgv(context, auth);
        void* raw = nullptr;
        if (redisGetReply(context, &raw) != REDIS_OK || !raw) return fail(context->errstr);
        const RedisValue reply = Copy(static_cast<redisReply*>(raw));
        freeReplyObject(raw);
        // Redis's own words, which never quote the password.
        if (reply.is_error()) return fail("login refused: " + reply.text);
    }
    return connection;
}

// The connection must have had all its replies read, or the next caller would take them for its
// own. Only a probe's success sets answering_ again: an older call that finishes late does not
// show that Redis answers now.
void RedisClient::Release(std::unique_ptr<Connection> connection, bool probe) {
    std::lock_guard lock(mutex_);
    if (probe) {
        probing_ = false;
        answering_ = true;
    }
    idle_.push_back(std::move(connection));
}

// front() exists because a successful Pipeline leaves one reply for the one command.
bool RedisClient::Run(const std::vector<std::string>& args, RedisValue* reply, std::string* error) {
    std::vector<RedisValue> replies;
    if (!Pipeline({args}, &replies, error)) return false;
    *reply = std::move(replies.front());
    return true;
}

// Queues the commands, then reads as many replies in the same order. On false, some or all of the
// commands may have run although their answers never arrived, and `replies` may hold the first
// few.
bool RedisClient::Pipeline(const std::vector<std::vector<std::string>>& commands,
                           std::vector<RedisValue>* replies, std::string* error) {
    replies->clear();
    // Declared before the connection and so destroyed after it: the signal stays blocked while
    // Acquire connects and logs in, and while a broken connection is closed.
    SigpipeGuard guard;
    bool probe = false;
    auto connection = Acquire(error, &probe);
    if (!connection) return false;
    redisContext* context = connection->context;
    for (const auto& args : commands) AppendArgv(context, args);
    for (size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(context, &raw) != REDIS_OK || !raw) {
            // The connection is dropped with whatever it still had to say.
            *error = "Redis at " + options_.address + ": " +
                     (context->err ? std::string(context->errstr) : "no reply");
            Failed(*error, probe);
            return false;
        }
        replies->push_back(Copy(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    Release(std::move(connection), probe);
    return true;
}

}  // namespace pellumo::server
