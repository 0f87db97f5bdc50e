// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo::server {

// Where one HTTP/1.1 request ends in the bytes read so far from a
// connection, so that only whole requests reach a worker. The rules are
// stricter than a lenient parser's on purpose: a request whose length two
// parsers could read differently (a repeated or odd Content-Length, bare LF
// line ends, Transfer-Encoding) is refused rather than guessed at.
struct Framing {
    enum class Kind { kIncomplete, kWhole, kRefused };
    Kind kind = Kind::kIncomplete;
    size_t length = 0;  // kWhole: the request's bytes, head and body
    // kIncomplete once the head is in: the client waits for "100 Continue"
    // before it sends the body.
    bool expects_continue = false;
    int status = 0;     // kRefused: the HTTP status to answer with
    bool form = false;  // the head says the body is a form (IsFormType)
};

// A Content-Type of a form-encoded body.
bool IsFormType(std::string_view content_type);

Framing FrameRequest(std::string_view bytes, size_t max_head_bytes, size_t max_body_bytes);

// Header names compare without regard to case.
bool SameHeaderName(std::string_view a, std::string_view b);

// A whole request (as framed above) without its header lines called `name`,
// whose values (trimmed) go to `values`; false, with nothing written, when
// it has none.
bool TakeHeader(std::string_view request, std::string_view name, std::string* without,
                std::vector<std::string>* values);

}  // namespace pellumo::server
