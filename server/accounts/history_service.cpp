// SPDX-License-Identifier: Apache-2.0
#include "server/accounts/history_service.h"

#include <httplib.h>

#include "common/command_line.h"
#include "server/base/crypto.h"
#include "server/http/http_server.h"

namespace pellumo::server {
namespace {

// Lets a signed-in player store finished games and read them back a page at a time. Put and Get
// both start in AccountOf, which turns the form's session token into an account id or fills in the
// refusal they return unchanged, so the history store is reached only for a known account. Failed
// lookups count against the client's address through the limiter, whose rows live in the account
// store.
constexpr char kLogInAgain[] = "Please log in again";
constexpr char kLocked[] = "Too many attempts. Please try again later.";
constexpr char kServerError[] = "Server error. Please try again later.";

}  // namespace

// The kind "history failures" goes into the hashed key, so these counts stay apart from the
// account service's address counts even with the same secret and address.
HistoryService::HistoryService(AccountStore& accounts, HistoryStore& games, std::string secret,
                               Clock clock)
    : accounts_(accounts),
      games_(games),
      clock_(std::move(clock)),
      address_failures_(accounts, "history failures", std::move(secret), kAddressFailures,
                        kFailureWindowMs) {}

void HistoryService::Register(httplib::Server& http) {
    http.Post(common::kHistoryPutPath,
              FormHandler([this](const Query& form, const std::string& client) {
                  return Put(form, client);
              }));
    http.Post(common::kHistoryGetPath,
              FormHandler([this](const Query& form, const std::string& client) {
                  return Get(form, client);
              }));
}

std::optional<int64_t> HistoryService::AccountOf(const Query& form, const std::string& address,
                                                 Reply* refusal) {
    // Held until this function returns: the destructor gives the try back on success, so only
    // failed lookups use up the address's limit.
    AttemptTry attempt;
    if (!attempt.Take(address_failures_, address, clock_())) {
        *refusal = Reply{429, kLocked};
        return std::nullopt;
    }
    const std::string token = form.Form("token").value_or(std::string());
    std::optional<SessionRow> session;
    // A token of another length, a missing one included, is never looked up. Sessions are found by
    // the token's hash, not by the token itself.
    if (token.size() == 64) session = accounts_.FindSession(Sha256Hex(token));
    std::optional<AccountRow> account;
    // A session whose expiry equals the current time has already ended.
    if (session && session->expires_ms > clock_()) account = accounts_.FindById(session->account);
    if (!account) {
        attempt.Keep();
        *refusal = Reply{401, kLogInAgain};
        return std::nullopt;
    }
    return account->id;
}

Reply HistoryService::Put(const Query& form, const std::string& address) {
    Reply refusal;
    const auto account = AccountOf(form, address, &refusal);
    if (!account) return refusal;
    std::string why;
    const auto games = common::ParseHistoryLines(form.Form("games").value_or(std::string()),
                                                 common::kHistoryLinesPerRequest, &why);
    if (!games) return Reply{400, "Games refused: " + why};
    const StoreStatus status = games_.PutGames(*account, *games, kMaxGames);
    // The account can vanish between the token check and this write. The try was given back by
    // then, so this 401 counts no failure.
    if (status == StoreStatus::kNotFound) return Reply{401, kLogInAgain};
    if (status != StoreStatus::kOk) return Reply{500, kServerError};
    return Reply{200, "1"};
}

Reply HistoryService::Get(const Query& form, const std::string& address) {
    Reply refusal;
    const auto account = AccountOf(form, address, &refusal);
    if (!account) return refusal;
    const auto from = common::ParseNumber<int64_t>(form.Form("from").value_or("0"), 0, kMaxGames);
    if (!from) return Reply{400, "Games refused: from needs 0 to " + std::to_string(kMaxGames)};
    const auto total = games_.CountGames(*account);
    const auto games =
        games_.Games(*account, *from, static_cast<int64_t>(common::kHistoryLinesPerRequest));
    // Tests whether the optionals hold a value, so an empty history with total 0 is still a normal
    // answer.
    if (!total || !games) return Reply{500, kServerError};
    return Reply{200, "1\n" + std::to_string(*total) + "\n" + common::FormatHistoryLines(*games)};
}

}  // namespace pellumo::server
