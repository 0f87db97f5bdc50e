// SPDX-License-Identifier: Apache-2.0
// The account screens' rules that need no scene: how replies are trimmed and
// read, the checks a screen makes before it sends anything, and the forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/account_settings.h"
#include "engine/http.h"

namespace pellumo::accounts {

// White space only.
std::string TrimWhite(std::string_view s);
// White space, then U+FEFF, from both ends.
std::string TrimWhiteAndBom(std::string_view s);
// A status reply as the screens compare it: white space, then U+FEFF, then
// line feeds, from both ends.
std::string TrimReply(std::string_view s);

// The reply to a log-in or refresh: status, number, first and last name,
// country, user name, age, e-mail address and the session token, each
// trimmed. Fields the reply lacks are empty.
struct AccountRecord {
    std::string status, id, firstname, lastname, country, username, age, email, token;
    int fields = 0;
};
AccountRecord ParseAccountRecord(std::string_view reply);

// A record the game may keep: every text valid UTF-8 of at most 256 bytes
// without control characters, a name, a number above 0 and, when given, an
// age of 0 to 200. Anything else is a server talking nonsense.
bool IsRecordReadable(const AccountRecord& record);

// The largest reply taken from the account server: its answers are a status
// or one record, well under 2 KiB.
inline constexpr size_t kAccountReplyLimit = 16 * 1024;
// The characters the warning line of a screen shows of a server's message.
inline constexpr size_t kWarningChars = 120;

// A whole number of the record ("userID", "age"); nullopt when it is none.
std::optional<int> ParseRecordNumber(std::string_view text);

// What a ban check's reply lets the screen do.
enum class BanVerdict { kGoOn, kBanned, kOther };
BanVerdict ReadBanCheck(std::string_view reply);

// A failed check: the message key and what follows its translation (" (8)").
struct CheckFailure {
    std::string key;
    std::string suffix;
};

struct PersonalDetails {
    std::string firstName, lastName, age, country;
};

// The registration's checks 1, 2, 3 and 5 (also the details change's), in
// that order. An empty age becomes "0", as it is then sent.
std::optional<CheckFailure> CheckDetails(PersonalDetails& details,
                                         const common::AccountSettings& settings);
// Passwords shorter than `minPassword` characters (code points).
std::optional<CheckFailure> CheckPassword(std::string_view password,
                                          const common::AccountSettings& settings);
// Every check of the registration, in its order.
std::optional<CheckFailure> CheckRegistration(PersonalDetails& details, std::string_view userName,
                                              std::string_view password,
                                              const common::AccountSettings& settings);

// The shared secrets, trimmed as they are sent.
struct Secrets {
    std::string secure;    // account_secret: "secure" of every screen
    std::string secureid;  // account_login_secret: the login screen's
};

// The forms, field by field in the order the server reads them.
engine::FormFields BanCheckBeforeLogin(std::string_view mac, const Secrets& s);
engine::FormFields BanCheckBeforeRegistration(const Secrets& s);
engine::FormFields LoginForm(std::string_view email, std::string_view password, const Secrets& s);
struct Registration {
    std::string userName, email, password, platform, app;
};
engine::FormFields RegisterForm(const Registration& r, const Secrets& s);
engine::FormFields CodeForm(std::string_view code, const Secrets& s);
engine::FormFields EmailForm(std::string_view email, const Secrets& s);
engine::FormFields DeleteForm(std::string_view code, std::string_view token, const Secrets& s);
engine::FormFields ResetForm(std::string_view code, std::string_view password, const Secrets& s);
engine::FormFields PasswordChangeForm(int id, std::string_view password, std::string_view token,
                                      const Secrets& s);
engine::FormFields DetailsForm(int id, const PersonalDetails& d, int sex, std::string_view email,
                               std::string_view token, const Secrets& s);
// Refresh and log-out carry the same three fields.
engine::FormFields SessionForm(int id, std::string_view token, const Secrets& s);

}  // namespace pellumo::accounts
