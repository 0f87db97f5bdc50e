// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "common/games_ids.h"
#include "server/http/query.h"
#include "server/http/service_module.h"
#include "server/stores/games_store.h"

namespace pellumo::server {

// The games service: a player per installation, two leaderboards and five
// achievements, under /games/. Every request is a form-encoded POST answered
// in plain text, tab-separated fields, one row a line. Sign-in hands out a
// bearer token; every other request names its player and carries that
// player's token in `Authorization: Bearer`, and is refused (401, nothing
// written) without it.
//
//   signin   name [token]           -> "1\tid\tname\ttoken"
//   entry    player board           -> "1\tvalue\trank", "0" for no entry yet
//   score    player board value     -> "1"  (the better of old and new is kept)
//   progress player achievement percent -> "1"  (progress never goes down)
//   top      player board count     -> "rank\tplayer\tname\tvalue" lines, then
//                                      "own\trank\tname\tvalue" when there is one
//   achievements player             -> "id\tpercent" lines, all five
class GamesService final : public ServiceModule {
  public:
    GamesService(GamesStore& store, common::GamesIds ids) : store_(store), ids_(std::move(ids)) {}

    void Register(httplib::Server& http) override;
    // `bearer` is the Authorization header's token, empty when absent.
    Reply Handle(const std::string& what, const Query& form, const std::string& bearer);

    static constexpr int kMaxTop = 100;

  private:
    Reply SignIn(const Query& form, const std::string& bearer);
    Reply Entry(const GamesPlayer& player, const Query& form);
    Reply Score(const GamesPlayer& player, const Query& form);
    Reply Progress(const GamesPlayer& player, const Query& form);
    Reply Top(const GamesPlayer& player, const Query& form);
    Reply Achievements(const GamesPlayer& player);
    // The player whose token `bearer` is, when the form names that player.
    std::optional<GamesPlayer> Caller(const Query& form, const std::string& bearer);
    // Which board the form names; lower_first for the best-time one.
    std::optional<std::string> Board(const Query& form, bool* lower_first);

    GamesStore& store_;
    common::GamesIds ids_;
};

}  // namespace pellumo::server
