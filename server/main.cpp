// pellumo-server: the score centre, guest names and web pages of Pellumo.

#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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
    auto app = pellumo::server::ServerApp::Create(parsed.options, {}, &error);
    if (!app) {
        std::fprintf(stderr, "pellumo-server: %s\n", error.c_str());
        return 1;
    }
    if (!app->Start(&error)) {
        std::fprintf(stderr, "pellumo-server: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "pellumo-server: serving %s on http://%s:%d (database %s)\n",
                 parsed.options.product.c_str(), parsed.options.listen_address.c_str(), app->port(),
                 parsed.options.database.string().c_str());

    int received = 0;
    sigwait(&signals, &received);
    std::fprintf(stderr, "pellumo-server: stopping (signal %d)\n", received);
    app->Stop();
    app.reset();
    return 0;
}
