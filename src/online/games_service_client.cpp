#include "online/games_service_client.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "engine/log.h"
#include "engine/preferences.h"

namespace pellumo::online {
namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

bool Number(const std::string& text, int64_t* v) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *v);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool Good(const engine::HttpResponse& r) {
    return r.error.empty() && r.status == 200;
}

}  // namespace

GamesServiceClient::GamesServiceClient(std::string serverUrl, engine::HttpClient* http,
                                       engine::Preferences* prefs, const engine::Logger& log,
                                       std::function<std::string()> nameToUse)
    : url_(std::move(serverUrl)),
      http_(http),
      prefs_(prefs),
      log_(log),
      nameToUse_(std::move(nameToUse)) {}

GamesServiceClient::~GamesServiceClient() {
    if (http_) http_->Cancel(this);
}

std::string GamesServiceClient::PlayerId() const {
    return signedIn_ && prefs_ ? std::to_string(prefs_->GetInt(kGamesPlayerKey, 0)) : "";
}

std::string GamesServiceClient::PlayerName() const {
    return signedIn_ && prefs_ ? prefs_->GetString(kGamesNameKey, "") : "";
}

void GamesServiceClient::Call(const std::string& what, engine::FormFields fields,
                              std::function<void(const engine::HttpResponse&)> done) {
    const std::string token = prefs_ ? prefs_->GetString(kGamesTokenKey, "") : "";
    if (url_.empty() || !http_ || !prefs_ || (!signedIn_ && what != "signin")) {
        done({0, {}, "not signed in to the games service"});
        return;
    }
    if (what != "signin") fields.emplace_back("player", PlayerId());
    // The token is never logged.
    if (debugLog_) log_.Info("Games service: " + what);
    const std::string address = url_ + "/games/" + what;
    if (token.empty())
        http_->PostForm(this, address, fields, std::move(done));
    else
        http_->PostFormWithBearer(this, address, token, fields, std::move(done));
}

void GamesServiceClient::SignIn(Done done) {
    const std::string name = nameToUse_ ? nameToUse_() : std::string();
    Call("signin", {{"name", name}}, [this, done](const engine::HttpResponse& r) {
        const auto f = Fields(r.text);
        int64_t id = 0;
        if (!Good(r) || f.size() != 4 || f[0] != "1" || !Number(f[1], &id) || id <= 0 ||
            id > INT32_MAX || f[3].size() != 64) {
            signedIn_ = false;
            if (done) done(false);
            return;
        }
        prefs_->SetInt(kGamesPlayerKey, int(id));
        prefs_->SetString(kGamesNameKey, f[2]);
        prefs_->SetString(kGamesTokenKey, f[3]);
        signedIn_ = true;
        if (done) done(true);
    });
}

void GamesServiceClient::LoadOwnEntry(const std::string& board, Entry done) {
    Call("entry", {{"board", board}}, [done](const engine::HttpResponse& r) {
        const auto f = Fields(r.text);
        int64_t v = 0;
        if (Good(r) && f.size() == 1 && f[0] == "0") return done(true, 0);
        if (Good(r) && f.size() == 3 && f[0] == "1" && Number(f[1], &v) && v >= 0)
            return done(true, v);
        done(false, 0);
    });
}

void GamesServiceClient::ReportScore(const std::string& board, int64_t score, Done done) {
    Call("score", {{"board", board}, {"value", std::to_string(score)}},
         [done](const engine::HttpResponse& r) {
             if (done) done(Good(r) && r.text == "1");
         });
}

void GamesServiceClient::ReportProgress(const std::string& id, double percent, Done done) {
    const long p = std::lround(std::clamp(percent, 0.0, 100.0));
    Call("progress", {{"achievement", id}, {"percent", std::to_string(p)}},
         [done](const engine::HttpResponse& r) {
             if (done) done(Good(r) && r.text == "1");
         });
}

void GamesServiceClient::ShowLeaderboards() {
    lastScreenAsked = "leaderboards";
    log_.Info("Games service: the leaderboards screen");
}

void GamesServiceClient::ShowAchievements() {
    lastScreenAsked = "achievements";
    log_.Info("Games service: the achievements screen");
}

}  // namespace pellumo::online
