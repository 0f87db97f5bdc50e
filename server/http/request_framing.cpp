// SPDX-License-Identifier: Apache-2.0
#include "server/http/request_framing.h"

#include <cctype>
#include <cstdint>

namespace pellumo::server {

namespace {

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

bool SameHeaderName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsFormType(std::string_view content_type) {
    constexpr std::string_view kForm = "application/x-www-form-urlencoded";
    return content_type.size() >= kForm.size() &&
           SameHeaderName(content_type.substr(0, kForm.size()), kForm);
}

bool TakeHeader(std::string_view request, std::string_view name, std::string* without,
                std::vector<std::string>* values) {
    const size_t end = request.find("\r\n\r\n");
    if (end == std::string_view::npos) return false;
    // Each line of the head after the request line, with its CRLF.
    size_t pos = request.find("\r\n") + 2;
    size_t kept = 0;  // how much of the request `without` holds
    bool found = false;
    while (pos < end + 2) {
        const size_t eol = request.find("\r\n", pos);
        const std::string_view line = request.substr(pos, eol - pos);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && SameHeaderName(line.substr(0, colon), name)) {
            if (!found) without->clear();
            found = true;
            without->append(request.substr(kept, pos - kept));
            values->emplace_back(Trim(line.substr(colon + 1)));
            kept = eol + 2;
        }
        pos = eol + 2;
    }
    if (found) without->append(request.substr(kept));
    return found;
}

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
        // A bare CR ends a line for some parsers and not for others.
        if (head[i] == '\r' && head[i + 1] != '\n') return Refused(400);
        if (head[i] == '\0') return Refused(400);
    }

    bool has_length = false;
    uint64_t body = 0;
    bool expects_continue = false;
    bool form = false;
    int hosts = 0;
    // The first line is the request line; each following one a header.
    const std::string_view request_line = head.substr(0, head.find("\r\n"));
    size_t pos = request_line.size() + 2;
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
        if (SameHeaderName(name, "Content-Length")) {
            if (has_length || value.empty() || value.size() > 18) return Refused(400);
            for (char c : value) {
                if (c < '0' || c > '9') return Refused(400);
                body = body * 10 + uint64_t(c - '0');
            }
            has_length = true;
        } else if (SameHeaderName(name, "Transfer-Encoding")) {
            // Every client of ours sends a length; a chunked body would need
            // a second decoder that agrees with the library's to the byte.
            return Refused(411);
        } else if (SameHeaderName(name, "Expect")) {
            expects_continue = SameHeaderName(value, "100-continue");
        } else if (SameHeaderName(name, "Content-Type")) {
            form = IsFormType(value);
        } else if (SameHeaderName(name, "Host")) {
            ++hosts;
        }
    }
    // Which host a request is for must be plain: one Host, and an HTTP/1.1
    // request must have it (HTTP/1.0 came before it).
    const bool http10 =
        request_line.size() >= 9 && request_line.substr(request_line.size() - 9) == " HTTP/1.0";
    if (hosts > 1 || (hosts == 0 && !http10)) return Refused(400);
    if (body > max_body_bytes) {
        Framing f = Refused(413);
        f.form = form;
        return f;
    }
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
