// SPDX-License-Identifier: Apache-2.0
#include "accounts/account_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "common/server_text.h"

namespace pellumo::accounts {
namespace {

// Trims and reads the account server's replies, checks what the player typed, and builds the form
// fields of each request; it sends and stores nothing itself. ReadBanCheck and ParseAccountRecord
// both clean their text with TrimReply, and IsRecordReadable then judges a parsed record. The
// checks return the first failure, or nullopt when all pass. CheckDetails and CheckRegistration
// may also rewrite an empty age in the caller's details, so they belong before DetailsForm.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A fixed ASCII set that ignores the locale. Bytes of multi-byte UTF-8 characters never match, so
// trimming cannot cut into a letter.
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a view into the caller's text without copying, as the two helpers below do; the public
// Trim functions make the copy.
std::string_view StripWhite(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view StripBom(std::string_view s) {
    while (s.starts_with(kBom)) s.remove_prefix(kBom.size());
    while (s.ends_with(kBom)) s.remove_suffix(kBom.size());
    return s;
}

std::string_view StripLineFeeds(std::string_view s) {
    while (!s.empty() && s.front() == '\n') s.remove_prefix(1);
    while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
    return s;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as C3 A9,
// counts once. Masking with 0xC0 also makes the test independent of whether char is signed.
size_t CodePoints(std::string_view s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Str(std::string_view s) {
    return std::string(s);
}

}  // namespace

std::string TrimWhite(std::string_view s) {
    return Str(StripWhite(s));
}

// One pass in this order: white space that sits behind a byte-order mark stays. TrimReply repeats
// the steps for that case.
std::string TrimWhiteAndBom(std::string_view s) {
    return Str(StripBom(StripWhite(s)));
}

std::string TrimReply(std::string_view s) {
    // A line break and a byte-order mark may follow one another either way
    // round: the steps run until nothing more comes off.
    std::string_view before;
    // For a mark, a space and "1", the first pass takes the mark, the second the space, and the
    // third changes nothing and ends the loop. Each pass can only shorten the view, so the loop
    // always ends.
    do {
        before = s;
        s = StripLineFeeds(StripBom(StripWhite(s)));
    } while (s != before);
    return Str(s);
}

AccountRecord ParseAccountRecord(std::string_view reply) {
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        const size_t comma = reply.find(',', start);
        // For the last field comma is npos, and npos - start still exceeds what is left, so substr
        // runs to the end. An empty reply gives one empty field.
        f.push_back(TrimReply(reply.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    AccountRecord r;
    // Counts what the reply held, before the copy below drops anything: "1,7,Ann" gives 3, and a
    // reply of eleven fields gives 11 though nine are kept.
    r.fields = static_cast<int>(f.size());
    // The order of these pointers is the order of the fields in the reply; the position alone
    // decides where a text goes.
    std::string* into[] = {&r.status,   &r.id,  &r.firstname, &r.lastname, &r.country,
                           &r.username, &r.age, &r.email,     &r.token};
    for (size_t i = 0; i < f.size() && i < std::size(into); ++i) *into[i] = std::move(f[i]);
    return r;
}

std::optional<int> ParseRecordNumber(std::string_view text) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "12a", "+5", " 5" and values too large for int all give
    // nullopt. "-3" does read, so callers check the range themselves.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

bool IsRecordReadable(const AccountRecord& r) {
    constexpr size_t kMaxField = 256;
    // These texts may be empty; the user name is tested below without that exception.
    for (const std::string* text : {&r.firstname, &r.lastname, &r.country, &r.email, &r.token})
        if (!text->empty() && !common::IsShowableName(*text, kMaxField)) return false;
    const auto id = ParseRecordNumber(r.id);
    const auto age = ParseRecordNumber(r.age);
    // An empty age passes, but one that is present and does not read as a number fails the record.
    return common::IsShowableName(r.username, kMaxField) && id && *id > 0 &&
           (r.age.empty() || (age && *age >= 0 && *age <= 200));
}

BanVerdict ReadBanCheck(std::string_view reply) {
    const std::string r = TrimReply(reply);
    // Compares the whole trimmed reply, so an empty reply, "11" or an error page falls through to
    // kOther rather than counting as permission.
    if (r == "1" || r == "3") return BanVerdict::kGoOn;
    if (r == "2") return BanVerdict::kBanned;
    return BanVerdict::kOther;
}

namespace {

// Checks 1 to 3: the fields the settings require.
std::optional<CheckFailure> CheckRequired(const PersonalDetails& d,
                                          const common::AccountSettings& settings) {
    if (settings.nameRequierd && (d.firstName.empty() || d.lastName.empty()))
        return CheckFailure{"First name and last name are required", ""};
    if (settings.ageRequierd && d.age.empty()) return CheckFailure{"Age is required", ""};
    if (settings.countryRequierd && d.country.empty())
        return CheckFailure{"Country is required", ""};
    return std::nullopt;
}

// Check 5: "0" (or nothing, which becomes "0") stands for an age not given.
std::optional<CheckFailure> CheckAge(PersonalDetails& d, const common::AccountSettings& settings) {
    if (d.age.empty()) d.age = "0";
    if (d.age == "0") return std::nullopt;
    const auto age = ParseRecordNumber(d.age);
    // Both limits are inclusive: with 13 and 99, the ages 13 and 99 pass and 12 fails. Text that
    // is no number gets the same message.
    if (!age || *age < settings.minAge || *age > settings.maxAge)
        return CheckFailure{"Age is wrong", ""};
    return std::nullopt;
}

}  // namespace

std::optional<CheckFailure> CheckDetails(PersonalDetails& d,
                                         const common::AccountSettings& settings) {
    // Must run before CheckAge, which turns an empty age into "0"; the other way round, a missing
    // required age would no longer look empty.
    if (auto f = CheckRequired(d, settings)) return f;
    return CheckAge(d, settings);
}

std::optional<CheckFailure> CheckPassword(std::string_view password,
                                          const common::AccountSettings& settings) {
    // A negative minimum is raised to 0 first, as the cast would otherwise make it huge and refuse
    // every password. With a minimum of 8, "passé12" has 8 bytes but 7 characters, and fails with
    // the suffix " (8)".
    if (CodePoints(password) < static_cast<size_t>(std::max(0, settings.minPassword)))
        return CheckFailure{"Password is too short",
                            " (" + std::to_string(settings.minPassword) + ")"};
    return std::nullopt;
}

std::optional<CheckFailure> CheckRegistration(PersonalDetails& d, std::string_view userName,
                                              std::string_view password,
                                              const common::AccountSettings& settings) {
    if (auto f = CheckRequired(d, settings)) return f;
    std::string lower(userName);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matches anywhere and in any case, so "MyGuest1" is refused too.
    if (lower.find("guest") != std::string::npos)
        return CheckFailure{"Please don't contain GUEST", ""};
    if (auto f = CheckAge(d, settings)) return f;
    return CheckPassword(password, settings);
}

engine::FormFields BanCheckBeforeLogin(std::string_view mac, const Secrets& s) {
    return {{"mac", Str(mac)}, {"secureid", s.secureid}};
}

engine::FormFields BanCheckBeforeRegistration(const Secrets& s) {
    // The field is called "secureid" but carries s.secure here, unlike in the two log-in forms.
    return {{"ip", "1"}, {"secureid", s.secure}};
}

// Sends the address and password exactly as given; only RegisterForm trims its text itself.
engine::FormFields LoginForm(std::string_view email, std::string_view password, const Secrets& s) {
    return {{"email", Str(email)}, {"password", Str(password)}, {"secureid", s.secureid}};
}

engine::FormFields RegisterForm(const Registration& r, const Secrets& s) {
    // The personal details come later, with the details screen; the server
    // takes these placeholders as they stand.
    return {{"firstname", "firstName"},
            {"lastname", "lastName"},
            {"age", "100"},
            {"sex", "1"},
            {"country", "Country"},
            {"username", TrimWhite(r.userName)},
            {"email", TrimWhite(r.email)},
            {"password", TrimWhite(r.password)},
            {"mac", "info"},
            {"secure", s.secure},
            {"platform", r.platform},
            {"app", r.app}};
}

engine::FormFields CodeForm(std::string_view code, const Secrets& s) {
    return {{"code", Str(code)}, {"secure", s.secure}};
}

engine::FormFields EmailForm(std::string_view email, const Secrets& s) {
    return {{"email", Str(email)}, {"secure", s.secure}};
}

engine::FormFields DeleteForm(std::string_view code, std::string_view token, const Secrets& s) {
    return {{"code", Str(code)}, {"secure", s.secure}, {"token", Str(token)}};
}

engine::FormFields ResetForm(std::string_view code, std::string_view password, const Secrets& s) {
    return {{"code", Str(code)}, {"password", Str(password)}, {"secure", s.secure}};
}

engine::FormFields PasswordChangeForm(int id, std::string_view password, std::string_view token,
                                      const Secrets& s) {
    return {{"id", std::to_string(id)},
            {"newpassword", Str(password)},
            {"changePassword", "1"},
            {"secure", s.secure},
            {"token", Str(token)}};
}

// Sends d.age as it stands, so CheckDetails has to run first for an empty age to go out as "0".
engine::FormFields DetailsForm(int id, const PersonalDetails& d, int sex, std::string_view email,
                               std::string_view token, const Secrets& s) {
    return {{"id", std::to_string(id)},
            {"firstname", d.firstName},
            {"lastname", d.lastName},
            {"country", d.country},
            {"age", d.age},
            {"sex", std::to_string(sex)},
            {"email", Str(email)},
            {"secure", s.secure},
            {"changeInformation", "1"},
            {"token", Str(token)}};
}

engine::FormFields SessionForm(int id, std::string_view token, const Secrets& s) {
    return {{"id", std::to_string(id)}, {"secure", s.secure}, {"token", Str(token)}};
}

}  // namespace pellumo::accounts
