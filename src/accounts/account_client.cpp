// SPDX-License-Identifier: Apache-2.0
#include "accounts/account_client.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/settings.h"

namespace pellumo::accounts {

// Builds request addresses, keeps the server's account record in the preferences and ends the
// session. The two parts meet in the session token: StoreRecord writes or removes it, and
// EndSession reads it to decide whether the server needs to hear of the log-out.
std::string AccountConfig::Url(common::AccountRequest request) const {
    return serverUrl + settings.Path(request);
}

void StoreRecord(engine::Preferences& prefs, const AccountRecord& r) {
    prefs.SetString(kPrefUserName, r.username);
    prefs.SetString(kPrefEmail, r.email);
    // A number that does not read keeps what was stored: the screens then
    // show the old value rather than a made-up one.
    if (auto id = ParseRecordNumber(r.id)) prefs.SetInt(kPrefUserId, *id);
    if (auto age = ParseRecordNumber(r.age)) prefs.SetInt(kPrefAge, *age);
    prefs.SetString(kPrefFirstName, r.firstname);
    prefs.SetString(kPrefLastName, r.lastname);
    prefs.SetString(kPrefCountry, r.country);
    // A record without a token removes the old one, so a later EndSession finds no session and
    // sends nothing.
    if (r.token.empty())
        prefs.DeleteKey(kPrefToken);
    else
        prefs.SetString(kPrefToken, r.token);
}

void EndSession(engine::Engine& engine, const AccountConfig& config) {
    engine::Preferences* prefs = engine.preferences;
    if (!prefs) return;
    // Read before the key is deleted, since the log-out form still needs the token.
    const std::string token = prefs->GetString(kPrefToken, "");
    const int id = prefs->GetInt(kPrefUserId, 0);
    prefs->DeleteKey(kPrefToken);
    if (token.empty() || config.serverUrl.empty() || !engine.http) return;
    // The session is already over on this device; a failed reply is only logged.
    engine.http->PostForm(
        &engine, config.Url(common::AccountRequest::kLogout),
        SessionForm(id, token, config.secrets),
        [&log = engine.log](const engine::HttpResponse& r) {
            if (r.status != 200) log.Warning("the account server did not end the session");
        },
        kAccountReplyLimit);
}

}  // namespace pellumo::accounts
