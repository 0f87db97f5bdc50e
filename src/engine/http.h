// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellumo::engine {

struct HttpResponse {
    long status = 0;    // 0 when no answer came
    std::string text;   // the body
    std::string error;  // empty when the transfer worked
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// The most bytes a reply may bring, unless its request says otherwise. A
// reply that grows past its request's limit is cut off there and answered as
// an error: a server cannot make the game hold more than that.
inline constexpr size_t kDefaultReplyLimit = 64 * 1024;
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Asynchronous requests whose answers arrive on the main thread, in a later
// frame, from Poll(). Requests tied to an owner are dropped with Cancel(owner).
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual void Get(const void* owner, const std::string& url, HttpCallback done,
                     size_t replyLimit = kDefaultReplyLimit) = 0;
    virtual void PostForm(const void* owner, const std::string& url, const FormFields& fields,
                          HttpCallback done, size_t replyLimit = kDefaultReplyLimit) = 0;
    // The same with `Authorization: Bearer <token>`. A client that cannot send
    // the header answers with an error rather than sending without it.
    virtual void PostFormWithBearer(const void* owner, const std::string& url,
                                    const std::string& token, const FormFields& fields,
                                    HttpCallback done, size_t replyLimit = kDefaultReplyLimit) {
        (void)owner, (void)url, (void)token, (void)fields, (void)replyLimit;
        if (done) done({0, {}, "this client sends no bearer token"});
    }
    virtual void Cancel(const void* owner) = 0;
    virtual void Poll() = 0;
    virtual bool Busy() const = 0;
    // The most bytes of one reply held at once so far (0 where not measured).
    virtual size_t LargestReplyHeld() const { return 0; }
};

// Percent-encodes a query or form value.
std::string UrlEncode(const std::string& value);

}  // namespace pellumo::engine
