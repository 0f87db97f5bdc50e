// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"

namespace pellumo::common {

// The account requests, as the game sends them and pellumo-server answers
// them. Both read the addresses and the rules of the account screens from the
// same pellumo.conf, so the two can never disagree about a path or a limit.
enum class AccountRequest {
    kCheckBanned,
    kLogin,
    kRegister,
    kActivate,
    kNewCode,
    kDelete,
    kResetCode,
    kResetPassword,
    kUpdate,
    kRefresh,
    kLogout,
};

struct AccountAddress {
    AccountRequest request;
    const char* key;           // its key in pellumo.conf
    const char* default_path;  // below server_url
};

const std::vector<AccountAddress>& AccountAddresses();

// The shared settings of the account screens; the names are the screens' own.
struct AccountSettings {
    std::vector<std::string> paths;  // by AccountRequest
    int minAge = 1;
    int maxAge = 120;
    int minPassword = 8;
    bool nameRequierd = false;
    bool ageRequierd = false;
    bool countryRequierd = false;
    bool ActiveFromEmail = true;

    AccountSettings();
    const std::string& Path(AccountRequest request) const { return paths[size_t(request)]; }
};

// Reads the account_* keys; an error text (naming the key) or empty. A bad
// value leaves the setting at its default.
std::string ReadAccountSettings(const Config& config, AccountSettings& settings);

// Every key ReadAccountSettings looks at.
std::vector<std::string> AccountSettingKeys();

}  // namespace pellumo::common
