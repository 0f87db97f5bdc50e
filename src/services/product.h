// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace pellumo::services {

// This product's row of the makers' catalogue (`strProductName`,
// `strProductID`); the other rows belong to other products.
inline constexpr std::string_view kProductName = "Pellumo";
// Our numeric id in Apple's store; we are not listed there, so the value
// only has to have the right form.
inline constexpr std::string_view kProductStoreId = "1000000023";
// Apple's app-page host for the "itms-apps" link.
inline constexpr std::string_view kAppleAppPageHost = "apps.apple.com";

// `GetThisAppNameNoBlank`: the display name with every blank as '_', how the
// application is named in server requests.
std::string GetThisAppNameNoBlank();

}  // namespace pellumo::services
