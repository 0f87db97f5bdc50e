// SPDX-License-Identifier: Apache-2.0
#include "online/games_service_client.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/server_text.h"
#include "engine/log.h"
#include "engine/preferences.h"

namespace pellumo::online {
namespace {

// Speaks to the games service over HTTP: form posts out, tab-separated text back. Call sends each
// request and, after sign-in, adds the player's id; the parsers above it turn replies into boards
// and achievements, refusing a whole reply when one line is wrong. SignIn must succeed before the
// other requests are sent, and it stores the id, name and token in the preferences that later
// calls read. Failures reach the caller through the same callback as results.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.emplace_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// The whole text must be the number: "12x" and an empty text fail, and so does a value too large
// for 64 bits. A minus sign is accepted, so callers check the range themselves. On failure *v may
// already hold the leading digits and must not be used.
bool Number(const std::string& text, int64_t* v) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *v);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool Good(const engine::HttpResponse& r) {
    return r.error.empty() && r.status == 200;
}

// The lines of a reply, each ending in LF; a reply not ending so is cut short.
std::optional<std::vector<std::string_view>> Lines(std::string_view body) {
    std::vector<std::string_view> lines;
    while (!body.empty()) {
        const size_t lf = body.find('\n');
        // "a" and "b" with an LF only between them is refused, not read as two lines. An empty
        // body is a complete reply without lines, which ParseTopReply takes as an empty board.
        if (lf == std::string_view::npos) return std::nullopt;
        lines.push_back(body.substr(0, lf));
        body.remove_prefix(lf + 1);
    }
    return lines;
}

// A name as shown: printable UTF-8, one line, not absurdly long.
bool ShowableName(const std::string& name) {
    return common::IsShowableName(name, 256);
}

// The column positions are passed in because the two kinds of line differ: the own entry has its
// rank in column 1, a top entry in column 0. The caller must have checked that the columns exist.
// Ranks start at 1 and values at 0.
std::optional<GamesBoardEntry> Entry(const std::vector<std::string>& f, size_t rank, size_t name,
                                     size_t value) {
    GamesBoardEntry e;
    e.name = f[name];
    if (!Number(f[rank], &e.rank) || e.rank < 1 || !Number(f[value], &e.value) || e.value < 0 ||
        !ShowableName(e.name))
        return std::nullopt;
    return e;
}

}  // namespace

// A top line holds rank, player number, name and value; the own line starts with "own", then rank,
// name and value. Lines beyond maxRows are dropped but still checked, so a bad one there fails the
// reply as well.
std::optional<GamesBoardList> ParseTopReply(std::string_view body, size_t maxRows) {
    const auto lines = Lines(body);
    if (!lines) return std::nullopt;
    GamesBoardList list;
    for (std::string_view line : *lines) {
        const auto f = Fields(line);
        if (f.size() != 4 || list.own) return std::nullopt;  // the own entry comes last
        int64_t player = 0;
        const bool own = f[0] == "own";
        // The player number is only checked, as part of recognising a sound line; the entry does
        // not keep it.
        if (!own && (!Number(f[1], &player) || player < 1)) return std::nullopt;
        auto e = own ? Entry(f, 1, 2, 3) : Entry(f, 0, 2, 3);
        if (!e) return std::nullopt;
        if (own)
            list.own = std::move(e);
        else if (list.top.size() < maxRows)
            list.top.push_back(std::move(*e));
    }
    return list;
}

std::optional<std::vector<GamesAchievementRow>> ParseAchievementsReply(std::string_view body) {
    const auto lines = Lines(body);
    // Unlike an empty board, an empty list counts as an error here, and so do more than 64 lines.
    if (!lines || lines->empty() || lines->size() > 64) return std::nullopt;
    std::vector<GamesAchievementRow> rows;
    for (std::string_view line : *lines) {
        const auto f = Fields(line);
        int64_t percent = 0;
        if (f.size() != 2 || f[0].empty() || !Number(f[1], &percent) || percent < 0 ||
            percent > 100)
            return std::nullopt;
        rows.emplace_back(f[0], static_cast<int>(percent));
    }
    return rows;
}

GamesServiceClient::GamesServiceClient(std::string serverUrl, engine::HttpClient* http,
                                       engine::Preferences* prefs, const engine::Logger& log,
                                       std::function<std::string()> nameToUse)
    : url_(std::move(serverUrl)),
      http_(http),
      prefs_(prefs),
      log_(log),
      nameToUse_(std::move(nameToUse)) {}

GamesServiceClient::~GamesServiceClient() {
    // Requests are posted with this object as their first argument, and SignIn's answer writes to
    // its members, so none may be delivered after it is gone.
    if (http_) http_->Cancel(this);
}

std::string GamesServiceClient::PlayerId() const {
    return signedIn_ && prefs_ ? std::to_string(prefs_->GetInt(kGamesPlayerKey, 0)) : "";
}

std::string GamesServiceClient::PlayerName() const {
    return signedIn_ && prefs_ ? prefs_->GetString(kGamesNameKey, "") : "";
}

// When something needed is missing, done runs before this returns, with status 0 and an error text
// that Good rejects. Callers must therefore have their state ready before they call.
void GamesServiceClient::Call(const std::string& what, engine::FormFields fields,
                              std::function<void(const engine::HttpResponse&)> done,
                              size_t replyLimit) {
    // Read anew for each call, so a token stored by SignIn is used from the next request on. A
    // token from an earlier run also goes with the sign-in itself.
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
        http_->PostForm(this, address, fields, std::move(done), replyLimit);
    else
        http_->PostFormWithBearer(this, address, token, fields, std::move(done), replyLimit);
}

void GamesServiceClient::SignIn(Done done) {
    const std::string name = nameToUse_ ? nameToUse_() : std::string();
    Call("signin", {{"name", name}}, [this, done](const engine::HttpResponse& r) {
        const auto f = Fields(r.text);
        int64_t id = 0;
        // Expects four fields: "1", the player id, the name and a token of 64 characters. The id
        // must fit 32 bits because it is stored with SetInt.
        if (!Good(r) || f.size() != 4 || f[0] != "1" || !Number(f[1], &id) || id <= 0 ||
            id > INT32_MAX || !ShowableName(f[2]) || f[3].size() != 64 ||
            !common::IsShowableName(f[3], 64)) {
            // The stored id, name and token stay as they were, so HasSignedInBefore still answers
            // yes after a failed attempt.
            signedIn_ = false;
            if (done) done(false);
            return;
        }
        // prefs_ needs no test here: without it Call answers with an error, and the branch above
        // has returned.
        prefs_->SetInt(kGamesPlayerKey, int(id));
        prefs_->SetString(kGamesNameKey, f[2]);
        prefs_->SetString(kGamesTokenKey, f[3]);
        signedIn_ = true;
        if (done) done(true);
    });
}

// "0" alone means the player has no entry, which is a success with the value 0; "1", 42 and a
// third field give 42. Anything else reports failure, so callers can tell no score from no answer.
// done must be set, as it is called untested.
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
             // The reply must be exactly "1"; another text with status 200 counts as a failed
             // report.
             if (done) done(Good(r) && r.text == "1");
         });
}

void GamesServiceClient::ReportProgress(const std::string& id, double percent, Done done) {
    // Clamped before rounding and sent as a whole number: 33.5 goes out as 34 and 120 as 100.
    const long p = std::lround(std::clamp(percent, 0.0, 100.0));
    Call("progress", {{"achievement", id}, {"percent", std::to_string(p)}},
         [done](const engine::HttpResponse& r) {
             if (done) done(Good(r) && r.text == "1");
         });
}

bool GamesServiceClient::HasSignedInBefore() const {
    // Looks at the stored token, not at signedIn_, so it can be true before this run has signed
    // in.
    return prefs_ && !prefs_->GetString(kGamesTokenKey, "").empty();
}

void GamesServiceClient::LoadTop(const std::string& board, int count,
                                 std::function<void(std::optional<GamesBoardList>)> done) {
    Call(
        "top", {{"board", board}, {"count", std::to_string(count)}},
        [done, count](const engine::HttpResponse& r) {
            // A negative count is raised to 0 first; converted directly to size_t it would become
            // a huge limit.
            done(Good(r) ? ParseTopReply(r.text, size_t(std::max(0, count))) : std::nullopt);
        },
        kGamesTopReplyLimit);
}

void GamesServiceClient::LoadAchievements(
    std::function<void(std::optional<std::vector<GamesAchievementRow>>)> done) {
    Call("achievements", {}, [done](const engine::HttpResponse& r) {
        done(Good(r) ? ParseAchievementsReply(r.text) : std::nullopt);
    });
}

void GamesServiceClient::ShowLeaderboards() {
    lastScreenAsked = "leaderboards";
    log_.Info("Games service: the leaderboards screen");
    // Without a handler the request is only noted in lastScreenAsked and the log.
    if (showScreen) showScreen(GamesScreen::kLeaderboards);
}

void GamesServiceClient::ShowAchievements() {
    lastScreenAsked = "achievements";
    log_.Info("Games service: the achievements screen");
    if (showScreen) showScreen(GamesScreen::kAchievements);
}

}  // namespace pellumo::online
