// SPDX-License-Identifier: Apache-2.0
#include "common/account_settings.h"

#include <optional>

namespace pellumo::common {

namespace {

// Reads the account keys of the configuration into an AccountSettings and returns the first
// problem as text. One table ties a request to its key and default path; the constructor fills the
// paths from it, and reading overwrites those the configuration sets. Paths are read first and
// compared with one another, then come the bounded numbers and the switches. Values are stored as
// they pass, so an error return leaves the earlier ones in place. Switch words match exactly, in
// lower case.
std::optional<bool> ParseSwitch(std::string_view text) {
    if (text == "on" || text == "yes" || text == "true" || text == "1") return true;
    if (text == "off" || text == "no" || text == "false" || text == "0") return false;
    return std::nullopt;
}

// Takes 2 to 200 characters starting with a slash, so a lone "/" fails. The character set has no
// "?", "%", ":" or space, which keeps queries, escapes and whole URLs out of the setting.
bool IsPath(std::string_view path) {
    if (path.size() < 2 || path.size() > 200 || path[0] != '/') return false;
    for (char c : path) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    // Single dots are needed for names such as login.php, but two in a row are refused anywhere,
    // even in "/a..b".
    return path.find("..") == std::string_view::npos;
}

}  // namespace

const std::vector<AccountAddress>& AccountAddresses() {
    // Rows must stay in the order of AccountRequest: the constructor appends paths in row order,
    // while Path() and the reader index them by the enum's value.
    static const std::vector<AccountAddress> addresses = {
        {AccountRequest::kCheckBanned, "account_check_banned_path",
         "/gas_php/account/check_banned.php"},
        {AccountRequest::kLogin, "account_login_path", "/gas_php/account/login.php"},
        {AccountRequest::kRegister, "account_register_path", "/gas_php/account/register.php"},
        {AccountRequest::kActivate, "account_activate_path", "/gas_php/account/activate.php"},
        {AccountRequest::kNewCode, "account_new_code_path", "/gas_php/account/new_code.php"},
        {AccountRequest::kDelete, "account_delete_path", "/gas_php/account/delete.php"},
        {AccountRequest::kResetCode, "account_reset_code_path", "/gas_php/account/reset_code.php"},
        {AccountRequest::kResetPassword, "account_reset_password_path",
         "/gas_php/account/reset_password.php"},
        {AccountRequest::kUpdate, "account_update_path", "/gas_php/account/update.php"},
        {AccountRequest::kRefresh, "account_refresh_path", "/gas_php/account/refresh.php"},
        {AccountRequest::kLogout, "account_logout_path", "/gas_php/account/logout.php"},
    };
    return addresses;
}

AccountSettings::AccountSettings() {
    for (const auto& address : AccountAddresses()) paths.emplace_back(address.default_path);
}

std::vector<std::string> AccountSettingKeys() {
    std::vector<std::string> keys;
    for (const auto& address : AccountAddresses()) keys.emplace_back(address.key);
    // Keep this list in step with the Number and Switch tables in ReadAccountSettings; the path
    // keys follow the address table by themselves.
    for (const char* key :
         {"account_min_age", "account_max_age", "account_min_password", "account_name_required",
          "account_age_required", "account_country_required", "account_active_from_email"}) {
        keys.emplace_back(key);
    }
    return keys;
}

std::string ReadAccountSettings(const Config& config, AccountSettings& settings) {
    for (const auto& address : AccountAddresses()) {
        if (auto v = config.Get(address.key)) {
            if (!IsPath(*v)) {
                return std::string(address.key) +
                       " must be a path such as /gas_php/account/login.php";
            }
            settings.paths[size_t(address.request)] = *v;
        }
    }
    // Runs once the overrides are in, so two requests may swap their default paths, while an
    // override equal to another request's untouched default is refused.
    for (size_t i = 0; i < settings.paths.size(); ++i) {
        for (size_t j = i + 1; j < settings.paths.size(); ++j) {
            if (settings.paths[i] == settings.paths[j]) {
                return std::string(AccountAddresses()[i].key) + " and " +
                       AccountAddresses()[j].key + " name the same path";
            }
        }
    }
    struct Number {
        const char* key;
        int* into;
        int low, high;
    };
    for (const Number& n : {Number{"account_min_age", &settings.minAge, 0, 200},
                            Number{"account_max_age", &settings.maxAge, 0, 200},
                            Number{"account_min_password", &settings.minPassword, 1, 128}}) {
        // The range test comes before the narrowing to int. An absent key passes both branches and
        // keeps its value; one that is present but unusable ends in the error.
        if (auto v = config.GetIntStrict(n.key); v && *v >= n.low && *v <= n.high) {
            *n.into = int(*v);
        } else if (config.Has(n.key)) {
            return std::string(n.key) + " must be " + std::to_string(n.low) + " to " +
                   std::to_string(n.high);
        }
    }
    // Compared after both are read, since one key can clash with the other's default: a minimum of
    // 130 alone is within 0 to 200 but above the default maximum of 120.
    if (settings.minAge > settings.maxAge) return "account_min_age is above account_max_age";
    struct Switch {
        const char* key;
        bool* into;
    };
    for (const Switch& s : {Switch{"account_name_required", &settings.nameRequierd},
                            Switch{"account_age_required", &settings.ageRequierd},
                            Switch{"account_country_required", &settings.countryRequierd},
                            Switch{"account_active_from_email", &settings.ActiveFromEmail}}) {
        if (auto v = config.Get(s.key)) {
            auto on = ParseSwitch(*v);
            if (!on) return std::string(s.key) + " must be on or off";
            *s.into = *on;
        }
    }
    return {};
}

}  // namespace pellumo::common
