// SPDX-License-Identifier: Apache-2.0
// The tests' own PostgreSQL and Redis: they start as the tests need them,
// take a password, and Redis comes back empty after a crash.

#include "servers/test_servers.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace pellumo::testing {
namespace {

// Runs checks against live server processes: PostgreSQL through libpq, Redis through raw bytes on
// its Unix socket. The PostgreSQL test borrows a shared server and works in a database it creates
// there, while the Redis test starts its own server because it kills and restarts it. Both read
// the password from the first line of the file the server names, then compare what the server
// answers with and without it.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// One Redis request, one reply (plain RESP over the socket).
std::string RedisAsk(const RedisServer& redis, const std::string& request) {
    // A failed socket, connect, write or read leaves the reply empty, which is how the test below
    // recognises a dead server.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, redis.socket_path().c_str(), sizeof address.sun_path - 1);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, request.data(), request.size()) == ssize_t(request.size())) {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) reply.assign(buffer, size_t(n));
    }
    ::close(fd);
    return reply;
}

TEST(TestServersTest, PostgresTakesItsPasswordAndMakesFreshDatabases) {
    ServerStartError error;
    PostgresServer* pg = SharedPostgres(&error);
    PELLUMO_REQUIRE_SERVER(pg, error);
    std::string why;
    const std::string first = pg->CreateDatabase(&why);
    const std::string second = pg->CreateDatabase(&why);
    ASSERT_FALSE(first.empty()) << why;
    EXPECT_NE(first, second);

    const std::string port = std::to_string(pg->port());
    const std::string password = FirstLine(pg->password_file());
    // The wrong password matters as much as the right one: a server that let everybody in would
    // pass the first round and fail the second.
    for (const std::string& attempt : {password, std::string("wrong")}) {
        const char* keys[] = {"host", "port", "user", "dbname", "password", nullptr};
        const char* values[] = {pg->socket_folder().c_str(),
                                port.c_str(),
                                pg->user().c_str(),
                                first.c_str(),
                                attempt.c_str(),
                                nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        EXPECT_EQ(PQstatus(conn) == CONNECTION_OK, attempt == password) << PQerrorMessage(conn);
        // libpq hands back a connection object even when the login fails, so it is released in
        // both rounds, after its error text was read.
        PQfinish(conn);
    }
}

TEST(TestServersTest, RedisWantsItsPasswordAndComesBackEmptyAfterACrash) {
    ServerStartError error;
    auto redis = RedisServer::Start(&error);
    PELLUMO_REQUIRE_SERVER(redis, error);
    EXPECT_EQ(RedisAsk(*redis, "PING\r\n").rfind("-NOAUTH", 0), 0u);
    // A login belongs to one connection and RedisAsk opens a new one per call, so AUTH travels in
    // front of the command and two replies come back.
    const std::string auth = "AUTH " + FirstLine(redis->password_file()) + "\r\n";
    EXPECT_EQ(RedisAsk(*redis, auth + "SET k v\r\n"), "+OK\r\n+OK\r\n");

    redis->Kill();
    EXPECT_EQ(RedisAsk(*redis, "PING\r\n"), "");
    ASSERT_TRUE(redis->Restart(&error)) << error.message;
    // The first reply shows that the old password still holds after the restart, the second that
    // k, set before the crash, is gone.
    EXPECT_EQ(RedisAsk(*redis, auth + "EXISTS k\r\n"), "+OK\r\n:0\r\n");
}

}  // namespace
}  // namespace pellumo::testing
