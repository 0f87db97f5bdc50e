// SPDX-License-Identifier: Apache-2.0
#include "server/games/games_service.h"

#include <httplib.h>

#include <charconv>

#include "server/base/crypto.h"
#include "server/base/validation.h"
#include "server/http/http_server.h"

namespace pellumo::server {

namespace {

// Answers the game's sign-in, leaderboard and achievement requests over HTTP. Register sets up one
// POST route per name, parses the body and passes it to Handle, which picks the method for the
// request. Except for sign-in, Handle first has Caller match the bearer token to the player named
// in the form. The methods check their fields before they write to the store, and keep no state of
// their own between requests. A new request needs both its name in this list and a branch in
// Handle.
const char* const kRequests[] = {"signin", "entry", "score", "progress", "top", "achievements"};

Reply Refused() {
    return Reply{401, "Request refused"};
}
Reply BadRequest() {
    return Reply{400, "Bad request"};
}
Reply StoreFailed() {
    return Reply{500, "Try again later"};
}

// Gives nullopt for a missing, empty, malformed or out-of-range field alike, so callers cannot
// tell these apart.
std::optional<int64_t> Number(const Query& form, const char* key, int64_t low, int64_t high) {
    const auto text = form.Form(key);
    if (!text || text->empty()) return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    // from_chars stops at the first character that is not part of the number, so "12x" is caught
    // by comparing end with the end of the text. A number too large for int64_t sets ec.
    if (ec != std::errc() || end != text->data() + text->size() || v < low || v > high)
        return std::nullopt;
    return v;
}

std::string BearerOf(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // An empty result means no token: SignIn then creates a player, while Caller refuses.
    if (header.compare(0, prefix.size(), prefix) != 0) return {};
    return header.substr(prefix.size());
}

}  // namespace

void GamesService::Register(httplib::Server& http) {
    for (const char* what : kRequests) {
        // The handler keeps `what` as a pointer, which stays valid because it points to a string
        // literal. It also keeps `this`, so the service must outlive the server's use of the
        // route.
        http.Post(std::string("/games/") + what,
                  BodyHandler([this, what](const httplib::Request& req, const std::string& body,
                                           httplib::Response& res) {
                      const auto form = Query::Parse(body);
                      SendReply(form ? Handle(what, *form, BearerOf(req)) : BadRequest(), res);
                  }));
    }
}

Reply GamesService::Handle(const std::string& what, const Query& form, const std::string& bearer) {
    // Sign-in comes before the Caller check because a new installation has no token or player id
    // yet.
    if (what == "signin") return SignIn(form, bearer);
    const auto player = Caller(form, bearer);
    // This comes before the name is looked at further, so an unknown request without a valid token
    // gets 401, not 400.
    if (!player) return Refused();
    if (what == "entry") return Entry(*player, form);
    if (what == "score") return Score(*player, form);
    if (what == "progress") return Progress(*player, form);
    if (what == "top") return Top(*player, form);
    if (what == "achievements") return Achievements(*player);
    return BadRequest();
}

std::optional<GamesPlayer> GamesService::Caller(const Query& form, const std::string& bearer) {
    if (bearer.empty()) return std::nullopt;
    const auto id = Number(form, "player", 1, INT64_MAX);
    if (!id) return std::nullopt;
    // The store is searched by the token's SHA-256, so this must stay the same hash that SignIn
    // puts in token_hash.
    auto player = store_.FindPlayer(Sha256Hex(bearer));
    // A token of another player is as good as none.
    if (!player || player->id != *id) return std::nullopt;
    return player;
}

// Gives nullopt for a missing or unknown board and then leaves lower_first untouched, so callers
// test the result before they rely on the flag.
std::optional<std::string> GamesService::Board(const Query& form, bool* lower_first) {
    const auto board = form.Form("board");
    if (!board) return std::nullopt;
    if (*board == ids_.bestTime) {
        *lower_first = true;
        return board;
    }
    if (*board == ids_.winCount) {
        *lower_first = false;
        return board;
    }
    return std::nullopt;
}

Reply GamesService::SignIn(const Query& form, const std::string& bearer) {
    const auto name = form.Form("name");
    if (!name || CheckPlayerName(*name) != NameProblem::kOk) return BadRequest();
    if (!bearer.empty()) {
        // The installation's own player again, under the name it goes by now.
        auto player = store_.FindPlayer(Sha256Hex(bearer));
        // An unknown token is refused rather than replaced by a new player.
        if (!player) return Refused();
        // The store is written only when the name has changed.
        if (player->name != *name && !store_.RenamePlayer(player->id, *name)) return StoreFailed();
        return Reply{200, "1\t" + std::to_string(player->id) + "\t" + *name + "\t" + bearer};
    }
    const std::string token = NewToken();
    // The id of 0 is a placeholder that InsertPlayer replaces, so the reply must be built after
    // that call. Only the hash goes into the record; the token itself goes out in the reply.
    GamesPlayer player{0, *name, Sha256Hex(token)};
    if (!store_.InsertPlayer(player)) return StoreFailed();
    return Reply{200, "1\t" + std::to_string(player.id) + "\t" + *name + "\t" + token};
}

Reply GamesService::Entry(const GamesPlayer& player, const Query& form) {
    bool lower = false;
    const auto board = Board(form, &lower);
    if (!board) return BadRequest();
    const auto own = store_.Own(*board, lower, player.id);
    // Having no entry yet is a normal answer with status 200, not an error.
    if (!own) return Reply{200, "0"};
    return Reply{200, "1\t" + std::to_string(own->value) + "\t" + std::to_string(own->rank)};
}

Reply GamesService::Score(const GamesPlayer& player, const Query& form) {
    bool lower = false;
    const auto board = Board(form, &lower);
    // Zero is refused along with negative values, on both boards.
    const auto value = Number(form, "value", 1, INT32_MAX);
    if (!board || !value) return BadRequest();
    if (!store_.PutScoreIfBetter(*board, player.id, *value, lower)) return StoreFailed();
    return Reply{200, "1"};
}

Reply GamesService::Progress(const GamesPlayer& player, const Query& form) {
    const auto achievement = form.Form("achievement");
    const auto percent = Number(form, "percent", 0, 100);
    bool known = false;
    // The test for a missing field comes before the dereference. An id outside the configured list
    // leaves known false, so it never reaches the store.
    for (const auto& id : ids_.achievements) known = known || (achievement && *achievement == id);
    if (!known || !percent) return BadRequest();
    if (!store_.RaiseProgress(*achievement, player.id, *percent)) return StoreFailed();
    return Reply{200, "1"};
}

Reply GamesService::Top(const GamesPlayer& player, const Query& form) {
    bool lower = false;
    const auto board = Board(form, &lower);
    // A count outside 1 to kMaxTop is refused, not clipped: 101 gets a 400.
    const auto count = Number(form, "count", 1, kMaxTop);
    if (!board || !count) return BadRequest();
    std::string body;
    for (const auto& e : store_.Top(*board, lower, int(*count)))
        body += std::to_string(e.rank) + "\t" + std::to_string(e.player) + "\t" + e.name + "\t" +
                std::to_string(e.value) + "\n";
    // The caller's own row is added even when the rows above already hold it, so a player near the
    // top can appear twice.
    if (const auto own = store_.Own(*board, lower, player.id))
        body += "own\t" + std::to_string(own->rank) + "\t" + own->name + "\t" +
                std::to_string(own->value) + "\n";
    return Reply{200, body};
}

Reply GamesService::Achievements(const GamesPlayer& player) {
    std::string body;
    // Each configured achievement gets a row, in the order of ids_; one with no stored progress
    // shows 0.
    for (const auto& id : ids_.achievements)
        body += id + "\t" + std::to_string(store_.Progress(id, player.id).value_or(0)) + "\n";
    return Reply{200, body};
}

}  // namespace pellumo::server
