// SPDX-License-Identifier: Apache-2.0
// The Redis connection pool against a real Redis: addresses, replies, the
// login, and coming back after Redis restarts.

#include "server/stores/redis/redis_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "servers/test_servers.h"
#include "support/wait_for.h"

namespace pellumo::server {
namespace {

// Checks the connection pool in two steps, first the address parser alone and then a live server.
// The first test runs a table of addresses through ParseRedisAddress and asks for the parts of
// good ones and a reason for bad ones. The second keeps one client through a pipeline of mixed
// replies, eight threads at once and a restart of Redis. Its order matters: the counter the
// threads raise is read before the restart and looked up again after it.
TEST(RedisClientTest, AddressesAreASocketPathOrHostAndPort) {
    struct Case {
        const char* address;
        bool ok;
        const char* path;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"unix:/run/redis/redis.sock", true, "/run/redis/redis.sock", "", 0},
        {"127.0.0.1:6379", true, "", "127.0.0.1", 6379},
        {"[::1]:7000", true, "", "::1", 7000},
        {"redis.internal:6380", true, "", "redis.internal", 6380},
        {"unix:relative.sock", false, "", "", 0},
        {"unix:", false, "", "", 0},
        {"localhost", false, "", "", 0},
        {"localhost:0", false, "", "", 0},
        {"localhost:65536", false, "", "", 0},
        {":6379", false, "", "", 0},
        {"host:63x9", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::string path, host, error;
        int port = 0;
        EXPECT_EQ(ParseRedisAddress(c.address, &path, &host, &port, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(path, c.path);
            EXPECT_EQ(host, c.host);
            // A socket path has no port, so the 0 in its row means the port is left unchecked.
            if (c.port) {
                EXPECT_EQ(port, c.port);
            }
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(RedisClientTest, RepliesLoginAndARestartedRedis) {
    testing::ServerStartError start_error;
    auto redis = testing::RedisServer::Start(&start_error);
    PELLUMO_REQUIRE_SERVER(redis, start_error);
    RedisOptions options;
    options.address = "unix:" + redis->socket_path();
    options.password = redis->password();
    RedisClient client(options);

    std::vector<RedisValue> replies;
    std::string error;
    // The explicit length 3 keeps the NUL byte: built from the literal alone, the string would end
    // after "a". The replies are then checked by position, so the order of these six commands must
    // match the indexes below.
    ASSERT_TRUE(client.Pipeline({{"SET", "k", std::string("a\0b", 3)},
                                 {"GET", "k"},
                                 {"GET", "missing"},
                                 {"INCR", "n"},
                                 {"INCR", "k"},
                                 {"MGET", "k", "missing"}},
                                &replies, &error))
        << error;
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[0].type, RedisValue::Type::kStatus);
    EXPECT_EQ(replies[1].text, std::string("a\0b", 3));  // binary-safe
    EXPECT_EQ(replies[2].type, RedisValue::Type::kNil);
    EXPECT_EQ(replies[3].integer, 1);
    // Redis's own refusal is a reply, and the connection stays usable.
    EXPECT_TRUE(replies[4].is_error());
    ASSERT_EQ(replies[5].items.size(), 2u);
    EXPECT_EQ(replies[5].items[1].type, RedisValue::Type::kNil);

    // Several threads at once, each on a connection of its own.
    std::vector<std::thread> threads;
    // INCR is atomic in Redis, so 8 threads with 50 calls each must leave exactly 400, whatever
    // their interleaving.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                RedisValue reply;
                std::string e;
                EXPECT_TRUE(client.Run({"INCR", "shared"}, &reply, &e)) << e;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    RedisValue reply;
    ASSERT_TRUE(client.Run({"GET", "shared"}, &reply, &error)) << error;
    EXPECT_EQ(reply.text, "400");

    // The pooled connections die with Redis; after a restart the client
    // connects and logs in again by itself.
    ASSERT_TRUE(redis->Restart(&start_error)) << start_error.message;
    ASSERT_TRUE(testing::WaitFor(
        [&] {
            return client.Run({"GET", "shared"}, &reply, &error);
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20)))
        << error;
    // The restarted Redis comes up empty, so nil instead of "400" shows that the answer came from
    // the new process.
    EXPECT_EQ(reply.type, RedisValue::Type::kNil);

    // The error has to name the refused login, yet must not carry the password into a message that
    // may be logged.
    options.password = "wrong-password-1234";
    RedisClient refused(options);
    EXPECT_FALSE(refused.Run({"PING"}, &reply, &error));
    EXPECT_NE(error.find("login refused"), std::string::npos) << error;
    EXPECT_EQ(error.find("wrong-password-1234"), std::string::npos) << error;
}

}  // namespace
}  // namespace pellumo::server
