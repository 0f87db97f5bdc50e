// SPDX-License-Identifier: Apache-2.0
// pellumo-server: the score centre, guest names and web pages of Pellumo.

#include <signal.h>
#include <sys/resource.h>
#include <systemd/sd-daemon.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "server/base/server_log.h"
#include "server/pg_commands.h"
#include "server/pg_copy.h"
#include "server/server_app.h"
#include "server/server_options.h"

int main(int argc, char** argv) {
    using pellumo::server::OptionsOutcome;
    std::vector<std::string> args(argv + 1, argv + argc);
    const OptionsOutcome parsed = pellumo::server::ParseOptions(args);
    if (parsed.action == OptionsOutcome::Action::kExitSuccess) {
        std::fputs(parsed.message.c_str(), stdout);
        return 0;
    }
    if (parsed.action == OptionsOutcome::Action::kExitError) {
        std::fprintf(stderr, "pellumo-server: %s\n", parsed.message.c_str());
        return 2;
    }
    for (const auto& warning : parsed.warnings) {
        std::fprintf(stderr, "pellumo-server: %s\n", warning.c_str());
    }

    // Commands that do their one job and exit instead of serving.
    using Command =
        std::string (*)(const pellumo::server::ServerOptions&, std::vector<std::string>*);
    const Command command =
        parsed.options.migrate                     ? pellumo::server::MigrateCommand
        : !parsed.options.copy_from_sqlite.empty() ? pellumo::server::CopySqliteToPostgres
        : parsed.options.rebuild_ranks             ? pellumo::server::ServerApp::RebuildRanks
                                                   : nullptr;
    if (command) {
        std::vector<std::string> lines;
        const std::string error = command(parsed.options, &lines);
        for (const auto& line : lines) std::printf("pellumo-server: %s\n", line.c_str());
        if (!error.empty()) std::fprintf(stderr, "pellumo-server: %s\n", error.c_str());
        return error.empty() ? 0 : 1;
    }

    // Every open connection costs a descriptor: with the soft limit (often
    // 1024) raised to the hard one, the server's own connection cap decides
    // who waits, not the kernel.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Signals are taken by one thread with sigwait, so stopping happens in
    // ordinary code rather than inside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    if (!parsed.options.log_file.empty() &&
        !pellumo::server::OpenLogFile(parsed.options.log_file, &error)) {
        std::fprintf(stderr, "pellumo-server: %s\n", error.c_str());
        return 1;
    }
    using pellumo::server::LogLine;
    auto app = pellumo::server::ServerApp::Create(parsed.options, {}, &error);
    if (!app) {
        LogLine("pellumo-server: " + error);
        return 1;
    }
    if (!app->Start(&error)) {
        LogLine("pellumo-server: " + error);
        return 1;
    }
    const std::string serving = "serving " + parsed.options.product + " on http://" +
                                parsed.options.listen_address + ":" + std::to_string(app->port());
    const auto& o = parsed.options;
    const std::string where =
        o.backend == pellumo::server::Backend::kPostgres
            ? "PostgreSQL database " + o.postgres.database + " on " + o.postgres.host
            : "database " + o.database.string();
    LogLine("pellumo-server: " + serving + " (" + where + ")");
    // Readiness for a Type=notify unit; does nothing outside systemd.
    sd_notifyf(0, "READY=1\nSTATUS=%s", serving.c_str());

    for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0) continue;
        if (received == SIGHUP) {
            // logrotate has moved the file away: start a new one.
            if (!pellumo::server::ReopenLogFile(&error)) LogLine("pellumo-server: " + error);
            continue;
        }
        LogLine("pellumo-server: stopping (signal " + std::to_string(received) +
                "): finishing the requests in progress");
        sd_notify(0, "STOPPING=1");
        break;
    }
    // Stops accepting at once; the requests already read are answered first.
    app->Stop();
    app.reset();
    LogLine("pellumo-server: stopped");
    return 0;
}
