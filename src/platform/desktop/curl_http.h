#pragma once

#include <memory>

#include "engine/http.h"

namespace pellumo::platform {

// libcurl's multi interface, polled once a frame: no threads.
std::unique_ptr<engine::HttpClient> MakeCurlHttpClient();

}  // namespace pellumo::platform
