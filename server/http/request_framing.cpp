#include "server/http/request_framing.h"

#include <cctype>
#include <cstdint>

namespace pellumo::server {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

Framing Refused(int status) {
    Framing f;
    f.kind = Framing::Kind::kRefused;
    f.status = status;
    return f;
}

}  // namespace

Framing FrameRequest(std::string_view bytes, size_t max_head_bytes, size_t max_body_bytes) {
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        if (bytes.size() > max_head_bytes) return Refused(431);
        // A bare LF already read can never become a valid head.
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return Refused(400);
        }
        return {};
    }
    const size_t head_length = end + 4;
    if (head_length > max_head_bytes) return Refused(431);
    const std::string_view head = bytes.substr(0, end + 2);
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return Refused(400);
        if (head[i] == '\0') return Refused(400);
    }

    bool has_length = false;
    uint64_t body = 0;
    bool expects_continue = false;
    // The first line is the request line; each following one a header.
    size_t pos = head.find("\r\n") + 2;
    while (pos < head.size()) {
        const size_t eol = head.find("\r\n", pos);
        const std::string_view line = head.substr(pos, eol - pos);
        pos = eol + 2;
        // A folded continuation line would hide a header from one parser.
        if (line.front() == ' ' || line.front() == '\t') return Refused(400);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return Refused(400);
        const std::string_view name = line.substr(0, colon);
        if (Trim(name).size() != name.size()) return Refused(400);
        const std::string_view value = Trim(line.substr(colon + 1));
        if (SameName(name, "Content-Length")) {
            if (has_length || value.empty() || value.size() > 18) return Refused(400);
            for (char c : value) {
                if (c < '0' || c > '9') return Refused(400);
                body = body * 10 + uint64_t(c - '0');
            }
            has_length = true;
        } else if (SameName(name, "Transfer-Encoding")) {
            // Every client of ours sends a length; a chunked body would need
            // a second decoder that agrees with the library's to the byte.
            return Refused(411);
        } else if (SameName(name, "Expect")) {
            expects_continue = SameName(value, "100-continue");
        }
    }
    if (body > max_body_bytes) return Refused(413);
    Framing f;
    if (bytes.size() - head_length < body) {
        f.expects_continue = expects_continue;
        return f;
    }
    f.kind = Framing::Kind::kWhole;
    f.length = head_length + size_t(body);
    return f;
}

}  // namespace pellumo::server
