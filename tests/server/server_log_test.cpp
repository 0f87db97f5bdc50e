// SPDX-License-Identifier: Apache-2.0
#include "server/base/server_log.h"

#include <gtest/gtest.h>

#include <string>

namespace pellumo::server {
namespace {

using std::chrono::microseconds;

TEST(RequestLogLine, ShowsMethodPathStatusAndDurationAndNothingElse) {
    struct Case {
        std::string method, path;
        int status;
        long long us;
        std::string line;
    };
    const std::string long_path = "/" + std::string(300, 'a');
    const Case cases[] = {
        {"GET", "/health", 200, 1500, "GET /health 200 1.5ms"},
        {"POST", "/gas_php/register_guestuser.php", 400, 0,
         "POST /gas_php/register_guestuser.php 400 0.0ms"},
        // The query carries signatures and secrets: never logged.
        {"GET", "/vanta_score_php/uAddScore.php?hash=0123abcd&name=Ann", 200, 250,
         "GET /vanta_score_php/uAddScore.php 200 0.2ms"},
        // A decoded path must not forge a line of its own, nor hide in blanks.
        {"GET", "/a\nGET /forged 200", 404, 0, "GET /a\\x0aGET\\x20/forged\\x20200 404 0.0ms"},
        {"GET", "/\x1b[31mred\\", 404, 0, "GET /\\x1b[31mred\\x5c 404 0.0ms"},
        {"", "", 400, 0, "- - 400 0.0ms"},
        {"GET", long_path, 414, 0, "GET /" + std::string(199, 'a') + "... 414 0.0ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestLogLine(c.method, c.path, c.status, microseconds(c.us)), c.line) << c.path;
    }
}

}  // namespace
}  // namespace pellumo::server
