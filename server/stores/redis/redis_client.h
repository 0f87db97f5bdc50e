// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct redisContext;

namespace pellumo::server {

struct RedisOptions {
    // "unix:/run/redis/redis.sock", or "HOST:PORT" ("[::1]:6379" for IPv6).
    std::string address;
    std::string user;  // empty: the default user (AUTH with the password only)
    std::string password;
    int connect_timeout_ms = 1000;
    // How long one round trip may take before Redis is taken as not
    // answering: a stopped Redis still accepts connections, and only this
    // tells it from a slow one.
    int command_timeout_ms = 1000;
};

// Splits an address as RedisOptions takes it; false with `error` when it is
// neither a socket path nor host:port.
bool ParseRedisAddress(const std::string& address, std::string* unix_path, std::string* host,
                       int* port, std::string* error);

// One reply of Redis, copied out of hiredis's tree.
struct RedisValue {
    enum class Type { kNil, kInteger, kString, kStatus, kError, kArray };
    Type type = Type::kNil;
    int64_t integer = 0;
    std::string text;  // strings, statuses and errors
    std::vector<RedisValue> items;

    bool is_error() const { return type == Type::kError; }
};

// Commands to Redis from any thread: connections are kept in a pool, one per
// thread that needs one at a time, and a connection that failed is thrown
// away, so the next call connects afresh (after a Redis restart, say).
//
// Once a connect or a round trip failed (refused, broken, or out of time
// with a Redis that was stopped), Redis counts as not answering: calls fail
// at once, with the same error, and after a short pause a single call at a
// time tries Redis again on a fresh connection; the first that succeeds
// ends it. So a Redis that hangs costs one call's timeout now and then, not
// every call's.
class RedisClient {
  public:
    explicit RedisClient(RedisOptions options);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // False with `error` when the connection failed or broke; an error reply
    // of Redis is a value (type kError), not a failure.
    bool Run(const std::vector<std::string>& args, RedisValue* reply, std::string* error);
    // Several commands in one round trip; `replies` gets one value each.
    bool Pipeline(const std::vector<std::vector<std::string>>& commands,
                  std::vector<RedisValue>* replies, std::string* error);

    // False from a failed call until a call succeeds again.
    bool Answering() const { return answering_.load(); }

  private:
    struct Connection;
    // `probe` is set when this call is the one that tries a Redis that was
    // not answering.
    std::unique_ptr<Connection> Acquire(std::string* error, bool* probe);
    void Release(std::unique_ptr<Connection> connection, bool probe);
    void Failed(const std::string& error, bool probe);

    RedisOptions options_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::atomic<bool> answering_{true};
    bool probing_ = false;
    std::chrono::steady_clock::time_point retry_after_{};
    std::string last_error_;
};

}  // namespace pellumo::server
