#include "server/server_app.h"

#include <openssl/rand.h>

#include "server/guest_service.h"
#include "server/score_service.h"
#include "server/sqlite_storage.h"
#include "server/web_pages.h"

namespace pellumo::server {

namespace {

uint64_t SystemRandom() {
    uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) return 0;
    return value;
}

}  // namespace

std::unique_ptr<ServerApp> ServerApp::Create(const ServerOptions& options, ServerHooks hooks,
                                             std::string* error) {
    if (auto problem = ValidateOptions(options); !problem.empty()) {
        if (error) *error = problem;
        return nullptr;
    }
    if (!hooks.clock) hooks.clock = SystemClock();
    if (!hooks.random) hooks.random = SystemRandom;

    std::unique_ptr<ServerApp> app(new ServerApp());
    SqliteOptions db{options.database.string(), options.wal};
    auto storage = SqliteStorage::Open(db, error);
    if (!storage) return nullptr;
    app->storage_ = std::move(storage);

    HttpOptions http;
    http.host = options.listen_address;
    http.port = hooks.port_override >= 0 ? hooks.port_override : options.port;
    http.threads = options.threads;
    http.access_log = options.access_log;
    app->http_ = std::make_unique<HttpServer>(http);

    // Each service adds its own routes; the account service joins here.
    app->http_->Add(std::make_unique<ScoreService>(*app->storage_,
                                                   ScoreCatalogue::ForProduct(options.product),
                                                   options.score_key, hooks.clock, hooks.random));
    app->http_->Add(std::make_unique<GuestService>(*app->storage_, options.guest_secret,
                                                   hooks.clock, hooks.guest_digits));
    app->http_->Add(std::make_unique<WebPages>(options.product));
    return app;
}

ServerApp::~ServerApp() {
    // The HTTP workers use the storage: they go first.
    http_.reset();
    storage_.reset();
}

bool ServerApp::Start(std::string* error) {
    return http_->Start(error);
}
bool ServerApp::Run(std::string* error) {
    return http_->Run(error);
}
void ServerApp::Stop() {
    http_->Stop();
}

}  // namespace pellumo::server
