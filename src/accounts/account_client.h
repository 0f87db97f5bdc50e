// SPDX-License-Identifier: Apache-2.0
// Where the account requests go, the secrets they carry, and what a reply
// leaves in the preferences.
#pragma once

#include <string>

#include "accounts/account_rules.h"
#include "common/account_settings.h"

namespace pellumo::engine {
class Engine;
class Preferences;
}  // namespace pellumo::engine

namespace pellumo::accounts {

// The stored account, besides "username" (the board's kPrefUserName).
inline constexpr char kPrefEmail[] = "email";
inline constexpr char kPrefTempEmail[] = "temp_email";
inline constexpr char kPrefUserId[] = "userID";
inline constexpr char kPrefFirstName[] = "firstname";
inline constexpr char kPrefLastName[] = "lastname";
inline constexpr char kPrefCountry[] = "country";
inline constexpr char kPrefAge[] = "age";
// The session of the last log-in: what lets this device change the account.
inline constexpr char kPrefToken[] = "token";

struct AccountConfig {
    std::string serverUrl;  // empty: no account server
    Secrets secrets;
    common::AccountSettings settings;
    std::string platform = "Android";
    std::string app = "Pellumo";

    std::string Url(common::AccountRequest request) const;
};

// Keeps a log-in or refresh record: the name, the address, the number, the
// details and, when it has one, the session token.
void StoreRecord(engine::Preferences& prefs, const AccountRecord& record);
// Drops the session token (and tells the server, when it has one) and the
// stored number; the caller clears the name as the score centre does.
void EndSession(engine::Engine& engine, const AccountConfig& config);

}  // namespace pellumo::accounts
