#pragma once

#include <cstddef>
#include <string_view>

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
    int status = 0;  // kRefused: the HTTP status to answer with
};

Framing FrameRequest(std::string_view bytes, size_t max_head_bytes, size_t max_body_bytes);

}  // namespace pellumo::server
