// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "engine/http.h"

namespace pellumo::platform {

// libcurl's multi interface, polled once a frame: no threads. A request that
// has not finished after `timeoutSeconds` fails.
std::unique_ptr<engine::HttpClient> MakeCurlHttpClient(long timeoutSeconds = 30);

}  // namespace pellumo::platform
