// SPDX-License-Identifier: Apache-2.0
#pragma once

// Throwaway PostgreSQL and Redis servers for tests: each in a fresh temporary
// folder, listening only on a Unix socket inside it (no TCP port to clash
// with anything), stopped and removed when the object goes. PostgreSQL
// refuses to run as root, so when the tests run as root both servers run as
// the unprivileged user `nobody`.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace pellumo::testing {

// Why a server did not start. `missing` means its package is not installed:
// a test then skips with `message` as its one line; anything else fails.
struct ServerStartError {
    bool missing = false;
    std::string message;
};

class PostgresServer {
  public:
    static std::unique_ptr<PostgresServer> Start(ServerStartError* error);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Where the socket is: libpq's `host` for it.
    const std::string& socket_folder() const { return folder_; }
    int port() const { return 5432; }  // names the socket file only
    const std::string& user() const { return user_; }
    // The superuser's password, in a file of its own.
    std::filesystem::path password_file() const { return folder_ + "/password"; }

    // A new empty database owned by user(); its name, or empty with `error`.
    std::string CreateDatabase(std::string* error);
    // The server's own log, for a failing test to print.
    std::string Log() const;

  private:
    PostgresServer() = default;
    std::string folder_;
    std::string user_ = "pellumo";
    pid_t pid_ = -1;
    int next_database_ = 1;
};

// Whether PostgreSQL's server programs are installed; starts nothing.
bool PostgresInstalled();

// The PostgreSQL server of this test process, started on first use and
// stopped at exit; null with `error` set when it cannot start. The servers
// die with the thread that started them (so a crashed test leaves none
// behind): start them from the test's own thread.
PostgresServer* SharedPostgres(ServerStartError* error);

class RedisServer {
  public:
    // With a password (kept in password_file()), as production runs it.
    static std::unique_ptr<RedisServer> Start(ServerStartError* error);
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    std::string socket_path() const { return folder_ + "/redis.sock"; }
    std::filesystem::path password_file() const { return folder_ + "/password"; }
    const std::string& password() const { return password_; }
    std::string Log() const;

    // Kills the server at once (as a crash would) and starts it again on the
    // same socket, empty.
    bool Restart(ServerStartError* error);
    void Kill();
    // Stops the server (SIGSTOP) as a hung one would be: its sockets still
    // take connections, nothing answers. Resume() lets it go on.
    void Pause();
    void Resume();

  private:
    RedisServer() = default;
    bool Launch(ServerStartError* error);
    std::string folder_;
    std::string password_;
    pid_t pid_ = -1;
};

// The Redis of this test process, started on first use and stopped at exit;
// null with `error` set when it cannot start. Tests that share it keep to
// key prefixes of their own.
RedisServer* SharedRedis(ServerStartError* error);

}  // namespace pellumo::testing

// In a test body: skips with one line when the package is missing, fails on
// any other reason the server did not start.
#define PELLUMO_REQUIRE_SERVER(server, error)                     \
    do {                                                          \
        if (!(server)) {                                          \
            if ((error).missing) GTEST_SKIP() << (error).message; \
            FAIL() << (error).message;                            \
        }                                                         \
    } while (0)
