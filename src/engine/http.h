#pragma once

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
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Asynchronous requests whose answers arrive on the main thread, in a later
// frame, from Poll(). Requests tied to an owner are dropped with Cancel(owner).
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual void Get(const void* owner, const std::string& url, HttpCallback done) = 0;
    virtual void PostForm(const void* owner, const std::string& url, const FormFields& fields,
                          HttpCallback done) = 0;
    // The same with `Authorization: Bearer <token>`. A client that cannot send
    // the header answers with an error rather than sending without it.
    virtual void PostFormWithBearer(const void* owner, const std::string& url,
                                    const std::string& token, const FormFields& fields,
                                    HttpCallback done) {
        (void)owner, (void)url, (void)token, (void)fields;
        if (done) done({0, {}, "this client sends no bearer token"});
    }
    virtual void Cancel(const void* owner) = 0;
    virtual void Poll() = 0;
    virtual bool Busy() const = 0;
};

// Percent-encodes a query or form value.
std::string UrlEncode(const std::string& value);

}  // namespace pellumo::engine
