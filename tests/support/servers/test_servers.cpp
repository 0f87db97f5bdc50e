// SPDX-License-Identifier: Apache-2.0
#include "servers/test_servers.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "wait_for.h"

namespace pellumo::testing {

namespace fs = std::filesystem;

namespace {

// Who the servers run as: ourselves, or `nobody` when we are root.
struct RunAs {
    // While this is false the two ids are left unused: nothing is chowned and Spawn keeps the user
    // it has.
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Leaves `*run_as` at its defaults unless we are root. PostgreSQL refuses to run as root, so
// without a user to change to the start has to fail here.
bool FindRunAs(RunAs* run_as, std::string* error) {
    if (::geteuid() != 0) return true;
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) {
        *error = "the tests run as root and there is no user nobody to run the servers as";
        return false;
    }
    *run_as = RunAs{true, pw->pw_uid, pw->pw_gid};
    return true;
}

// A file that cannot be opened gives an empty string, so an error message can add a log that was
// not written yet.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two digits a byte: 16 bytes give 32 characters, none of which needs quoting in a conninfo string
// or in redis.conf.
std::string RandomHex(size_t bytes) {
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    std::string raw(bytes, '\0');
    urandom.read(raw.data(), std::streamsize(bytes));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, so that the shift gives an index from 0 to 15: 0xa7 gives 10 and 7, hence "a7". A
    // negative char would index before the table.
    for (unsigned char c : raw) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 15]);
    }
    return hex;
}

// A fresh folder the servers' user owns; short enough for a socket path.
bool MakeFolder(const char* prefix, const RunAs& run_as, std::string* folder, std::string* error) {
    // With a base of 60 characters the longer prefix makes 60 + 1 + 13 + 7 = 81, which leaves 27
    // of the 108 for the slash, the socket's name and the closing NUL.
    std::string base = fs::temp_directory_path().string();
    // sun_path holds 108 bytes; and nobody may not get into root's own TMPDIR.
    if (base.size() > 60 || run_as.change) base = "/tmp";
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a writable copy with its own NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        *error = "cannot create a folder under " + base + ": " + std::strerror(errno);
        return false;
    }
    *folder = buffer.data();
    // mkdtemp makes the folder with mode 0700, so until it changes hands the servers' user cannot
    // even enter it.
    if (run_as.change && ::chown(folder->c_str(), run_as.uid, run_as.gid) != 0) {
        *error = "cannot hand " + *folder + " to nobody: " + std::strerror(errno);
        return false;
    }
    return true;
}

// With mode 0600 only the owner can read the file, and the servers open it after Spawn has dropped
// root; hence a failed change of owner counts as a failure, as a short write does.
bool WritePrivateFile(const std::string& path, const std::string& text, const RunAs& run_as) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    const bool owned = !run_as.change || ::fchown(fd, run_as.uid, run_as.gid) == 0;
    ::close(fd);
    return ok && owned;
}

// Starts `argv` with its output in `log`; -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log, const RunAs& run_as) {
    // Built before the fork: allocating memory is not async-signal-safe. The pointers borrow from
    // `argv`, which outlives the execv.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    // The parent gets the pid, or -1 when the fork failed. A program that cannot be executed is
    // not seen here: it shows later as exit status 127.
    if (child != 0) return child;
    // Only async-signal-safe calls from here on.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The log is opened for appending, so initdb's output and the server's, or those of two Redis
    // runs, follow each other in one file.
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (run_as.change) (void)::fchown(out, run_as.uid, run_as.gid);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    if (run_as.change) {
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        // All this comes before the prctl, because a change of the effective ids clears the
        // parent-death signal.
        if (::setgroups(0, nullptr) != 0 || ::setgid(run_as.gid) != 0 || ::setuid(run_as.uid) != 0)
            ::_exit(126);
    }
    // A test process that dies must not leave its servers running.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died between the fork and the prctl, the signal would never come; a changed
    // parent pid shows that case.
    if (::getppid() != parent) ::_exit(0);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// The exit status, or 128 plus the signal that ended the child: 137 for SIGKILL (9). Not to be
// confused with the WaitFor that polls a condition.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True also means that the child has been reaped, so its pid must not be signalled or waited for
// again; callers set theirs to -1.
bool Exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Blocks until the process is gone. The pid is reset to -1 so that a second call does nothing;
// kill() with -1 would signal every process we may signal.
void Stop(pid_t& pid, int signal) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    WaitFor(pid);
    pid = -1;
}

// The newest PostgreSQL that Debian's postgresql package installed.
std::string PostgresBin() {
    if (const char* dir = ::getenv("PELLUMO_PG_BIN")) return dir;
    std::string best;
    int best_version = 0;
    std::error_code ec;
    // With `ec` a missing folder gives an empty loop instead of an exception, and so an empty
    // result: not installed.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        // Compared as numbers, so that 16 beats 9. A name that does not start with a number gives
        // 0 and is passed over.
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > best_version && fs::exists(entry.path() / "bin/postgres")) {
            best_version = version;
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

std::string Conninfo(const PostgresServer& server, const std::string& database,
                     const std::string& password) {
    // Only our own folder, user and generated names go in here.
    return "host=" + server.socket_folder() + " port=" + std::to_string(server.port()) +
           " user=" + server.user() + " dbname=" + database + " password=" + password +
           " connect_timeout=10";
}

}  // namespace

// Only the missing package sets the error's first field, which lets tests skip; later failures
// write just the message. On an early return the unique_ptr destroys the server, which removes its
// folder, so the log is copied into the message first.
std::unique_ptr<PostgresServer> PostgresServer::Start(ServerStartError* error) {
    const std::string bin = PostgresBin();
    if (bin.empty()) {
        *error = {true,
                  "PostgreSQL is not installed (package postgresql; scripts/install-deps "
                  "installs it): skipped"};
        return nullptr;
    }
    RunAs run_as;
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    if (!FindRunAs(&run_as, &error->message) ||
        !MakeFolder("pellumo-pg", run_as, &server->folder_, &error->message))
        return nullptr;
    const std::string& folder = server->folder_;
    const std::string password = RandomHex(16);
    if (!WritePrivateFile(server->password_file().string(), password + "\n", run_as)) {
        error->message = "cannot write " + server->password_file().string();
        return nullptr;
    }
    const std::string log = folder + "/log";
    // initdb must finish before postgres can start on the data folder. The password is asked for
    // even on the local socket, and -N skips the wait for the disk.
    const pid_t init = Spawn({bin + "/initdb", "-D", folder + "/data", "-U", server->user_,
                              "--pwfile=" + server->password_file().string(), "-A", "scram-sha-256",
                              "-E", "UTF8", "--locale=C", "-N"},
                             log, run_as);
    if (init < 0 || WaitFor(init) != 0) {
        error->message = "initdb failed:\n" + server->Log();
        return nullptr;
    }
    // An empty listen_addresses means no TCP: the server is reached only through the socket that
    // -k puts in the folder. fsync can be off because the data goes with the folder.
    server->pid_ = Spawn(
        {bin + "/postgres", "-D", folder + "/data", "-k", folder, "-c", "listen_addresses=", "-c",
         "fsync=off", "-c", "max_connections=300", "-c", "shared_buffers=16MB"},
        log, run_as);
    if (server->pid_ < 0) {
        error->message = "cannot start postgres";
        return nullptr;
    }
    const std::string conninfo = Conninfo(*server, "postgres", password);
    bool exited = false;
    const bool ready = WaitFor(
        [&] {
            if (PQping(conninfo.c_str()) == PQPING_OK) return true;
            // Ends the wait at once when postgres has died, instead of after 30 s. `ready` is then
            // true as well, so `exited` has to be looked at first.
            exited = Exited(server->pid_);
            return exited;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(20));
    if (exited) {
        // Exited() has reaped the process; the destructor must not signal a pid the system may
        // have given away.
        server->pid_ = -1;
        error->message = "postgres stopped while starting:\n" + server->Log();
        return nullptr;
    }
    if (!ready) {
        error->message = "postgres did not get ready within 30 s:\n" + server->Log();
        return nullptr;
    }
    return server;
}

PostgresServer::~PostgresServer() {
    Stop(pid_, SIGINT);  // fast shutdown
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string PostgresServer::Log() const {
    return ReadAll(folder_ + "/log");
}

std::string PostgresServer::CreateDatabase(std::string* error) {
    // Read back from the file that Start wrote, whose closing newline is not part of the password.
    std::string password = ReadAll(password_file());
    while (!password.empty() && password.back() == '\n') password.pop_back();
    PGconn* conn = PQconnectdb(Conninfo(*this, "postgres", password).c_str());
    // The number is used up even when the connection fails, so a name is not tried twice.
    const std::string name = "test_" + std::to_string(next_database_++);
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
        ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    // The message belongs to `conn`, so it is copied before PQfinish, which is due after a failed
    // connection too.
    if (!ok) *error = std::string("cannot create a database: ") + PQerrorMessage(conn);
    PQfinish(conn);
    return ok ? name : std::string();
}

// Looks for the program without starting anything, so it can be asked while tests are being
// listed.
bool PostgresInstalled() {
    return !PostgresBin().empty();
}

namespace {

// One server of a kind for the whole test process, started on first use.
template <class Server>
Server* SharedServer(ServerStartError* error) {
    // Each Server type has its own set of these statics. The lock is held through the start, so a
    // second thread waits for the same server.
    static std::mutex mutex;
    static std::unique_ptr<Server> server;
    static ServerStartError first_error;
    static bool tried = false;
    std::lock_guard lock(mutex);
    // A failed start is not tried again: later calls get the first error at once instead of
    // another wait of up to 30 s.
    if (!tried) {
        tried = true;
        server = Server::Start(&first_error);
    }
    if (!server) *error = first_error;
    // The static keeps ownership; callers must not delete the pointer.
    return server.get();
}

}  // namespace

PostgresServer* SharedPostgres(ServerStartError* error) {
    return SharedServer<PostgresServer>(error);
}

RedisServer* SharedRedis(ServerStartError* error) {
    return SharedServer<RedisServer>(error);
}

std::unique_ptr<RedisServer> RedisServer::Start(ServerStartError* error) {
    if (!fs::exists("/usr/bin/redis-server")) {
        *error = {true,
                  "Redis is not installed (package redis-server; scripts/install-deps "
                  "installs it): skipped"};
        return nullptr;
    }
    RunAs run_as;
    std::unique_ptr<RedisServer> server(new RedisServer());
    if (!FindRunAs(&run_as, &error->message) ||
        !MakeFolder("pellumo-redis", run_as, &server->folder_, &error->message))
        return nullptr;
    server->password_ = RandomHex(16);
    // The password goes in the configuration file, never on a command line.
    const std::string config = "port 0\nunixsocket " + server->socket_path() +
                               "\nunixsocketperm 700\nsave \"\"\nappendonly no\ndir " +
                               server->folder_ + "\nrequirepass " + server->password_ + "\n";
    // Both files must be in place before Launch, since redis-server reads its configuration as the
    // servers' user.
    if (!WritePrivateFile(server->folder_ + "/redis.conf", config, run_as) ||
        !WritePrivateFile(server->password_file().string(), server->password_ + "\n", run_as)) {
        error->message = "cannot write the Redis configuration in " + server->folder_;
        return nullptr;
    }
    if (!server->Launch(error)) return nullptr;
    return server;
}

// Shared by Start and Restart. It expects the folder and redis.conf to exist and no server to be
// running, as `pid_` is overwritten. A killed server leaves its socket file behind, which would
// keep the new one from binding.
bool RedisServer::Launch(ServerStartError* error) {
    RunAs run_as;
    if (!FindRunAs(&run_as, &error->message)) return false;
    ::unlink(socket_path().c_str());
    pid_ = Spawn({"/usr/bin/redis-server", folder_ + "/redis.conf"}, folder_ + "/log", run_as);
    if (pid_ < 0) {
        error->message = "cannot start redis-server";
        return false;
    }
    // Ready when it answers an authenticated PING on its socket.
    const std::string hello = "AUTH " + password_ + "\r\nPING\r\n";
    auto pinged = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The struct starts zeroed and the last byte is left alone, so the path stays terminated.
        std::strncpy(address.sun_path, socket_path().c_str(), sizeof address.sun_path - 1);
        std::string reply;
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::write(fd, hello.data(), hello.size()) == ssize_t(hello.size())) {
            char buffer[64];
            // The server keeps the connection open after answering, so the loop must know when to
            // stop: at PONG, or at the "-" that begins a Redis error.
            while (reply.find("PONG") == std::string::npos &&
                   reply.find("-") == std::string::npos) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                reply.append(buffer, size_t(n));
            }
        }
        if (fd >= 0) ::close(fd);
        // Both replies in order: the password was accepted, then the PING. The last line end is
        // left out, as the loop may stop before it arrives.
        return reply.find("+OK\r\n+PONG") != std::string::npos;
    };
    bool exited = false;
    const bool ready = WaitFor(
        [&] {
            if (pinged()) return true;
            exited = Exited(pid_);
            return exited;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(20));
    if (exited) {
        pid_ = -1;
        error->message = "redis-server stopped while starting:\n" + Log();
        return false;
    }
    // The process still runs and `pid_` still names it, so the destructor or the next Kill() ends
    // it.
    if (!ready) {
        error->message = "redis-server did not get ready within 30 s:\n" + Log();
        return false;
    }
    return true;
}

RedisServer::~RedisServer() {
    Resume();  // a stopped server never reads its SIGTERM
    // Stop waits without a limit, so the server has to be running again by now to act on the
    // signal.
    Stop(pid_, SIGTERM);
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

// The folder, configuration and password stay, ready for Restart.
void RedisServer::Kill() {
    Stop(pid_, SIGKILL);
}

// The process and its socket remain, so a client can still connect but gets no answer until
// Resume().
void RedisServer::Pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void RedisServer::Resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

// Comes back on the same socket with the same password, so clients' settings stay valid, but
// empty: the configuration turns off both snapshots and the append-only file. After an earlier
// Kill() the first step does nothing.
bool RedisServer::Restart(ServerStartError* error) {
    Kill();
    return Launch(error);
}

std::string RedisServer::Log() const {
    return ReadAll(folder_ + "/log");
}

}  // namespace pellumo::testing
