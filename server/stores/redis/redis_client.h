#pragma once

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
    int command_timeout_ms = 2000;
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
// While Redis cannot be reached, calls fail at once for a short while after
// each failed connect instead of each waiting out its own timeout.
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

  private:
    struct Connection;
    std::unique_ptr<Connection> Acquire(std::string* error);
    void Release(std::unique_ptr<Connection> connection);

    RedisOptions options_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::chrono::steady_clock::time_point retry_after_{};
    std::string last_connect_error_;
};

}  // namespace pellumo::server
