// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "engine/http.h"

namespace pellumo::platform {

// Requests through the browser's Fetch API, same origin as the page. A
// request that has not answered after `timeoutSeconds` fails.
std::unique_ptr<engine::HttpClient> MakeFetchHttpClient(int timeoutSeconds = 30);

}  // namespace pellumo::platform
