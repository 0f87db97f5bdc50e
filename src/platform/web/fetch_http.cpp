// SPDX-License-Identifier: Apache-2.0
#include "platform/web/fetch_http.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <set>

namespace pellumo::platform {

using engine::FormFields;
using engine::HttpCallback;
using engine::HttpClient;
using engine::HttpResponse;
using engine::UrlEncode;

namespace {

// The answers the browser has given, by request number, until Poll takes them.
struct Answer {
    // The HTTP status, or 0 when the fetch failed or timed out before its reply was complete.
    long status;
    std::string text;
    // Empty when the whole reply was read. A reply over the limit has both its real status and an
    // error here, so the status alone does not show that the text arrived.
    std::string error;
};
// Shared by all clients, since the browser's answer carries a number and no client. Each client
// takes out the numbers found in its own list.
std::map<int, Answer>& Answers() {
    static std::map<int, Answer> answers;
    return answers;
}
// Requests of clients that are gone: their answers are dropped as they come.
std::set<int>& Orphans() {
    // A number is put here when its client is destroyed before the answer came, and leaves when
    // that answer arrives.
    static std::set<int> orphans;
    return orphans;
}

// The reply is read as it comes and given up past `limit` bytes, so that a
// server cannot make the page hold more; its bytes reach C as they are.
// clang-format off
EM_JS(void, StartFetch,
      (int id, const char* method, const char* url, const char* body, const char* bearer,
       int timeoutMs, double limit),
      {
          const done = function(status, bytes, error) {
              // The extra byte keeps the allocation above zero for an empty reply. No terminator
              // is written, so the C++ side has to go by the length.
              const t = _malloc(bytes.length + 1);
              HEAPU8.set(bytes, t);
              const e = pellumoNewUTF8(error);
              // Both buffers are only lent for this call: the C++ side copies them into strings,
              // and they are freed right after.
              _pellumo_fetch_answered(id, status, t, bytes.length, e);
              _free(t);
              _free(e);
          };
          const none = new Uint8Array(0);
          const tooLarge = "the reply is larger than " + limit + " bytes";
          const headers = {};
          const b = body ? UTF8ToString(body) : undefined;
          if (body) headers["Content-Type"] = "application/x-www-form-urlencoded";
          if (bearer) headers["Authorization"] = "Bearer " + UTF8ToString(bearer);
          const abort = new AbortController();
          let over = false;
          const timer = setTimeout(function() { abort.abort(); }, timeoutMs);
          fetch(UTF8ToString(url), {
              method : UTF8ToString(method),
              headers : headers,
              body : b,
              credentials : "same-origin",
              cache : "no-store",
              signal : abort.signal
          })
              .then(function(r) {
                  // A missing header reads as 0 and passes this test, so the count kept while
                  // reading is what enforces the limit then.
                  const announced = Number(r.headers.get("Content-Length"));
                  if (announced > limit) {
                      // Set before the abort, because aborting can reject the fetch and lead to
                      // the catch below, which would otherwise answer the same number a second
                      // time.
                      over = true;
                      abort.abort();
                      return done(r.status, none, tooLarge);
                  }
                  const reader = r.body.getReader();
                  const parts = [];
                  let size = 0;
                  // Reads one chunk and calls itself for the next, until the stream ends or the
                  // limit is passed.
                  const next = function() {
                      return reader.read().then(function(step) {
                          if (step.done) {
                              const all = new Uint8Array(size);
                              let at = 0;
                              // Joins the chunks in order: chunks of 3 and 5 bytes make size 8 and
                              // are copied to offsets 0 and 3.
                              for (const p of parts) { all.set(p, at); at += p.length; }
                              return done(r.status, all, "");
                          }
                          size += step.value.length;
                          // Tested before the chunk is kept. With a limit of 1000, a reply of
                          // exactly 1000 bytes passes, while 600 and then 401 is given up.
                          if (size > limit) {
                              over = true;
                              abort.abort();
                              return done(r.status, none, tooLarge);
                          }
                          parts.push(step.value);
                          return next();
                      });
                  };
                  // Returning the chain makes the final step wait for the last chunk, so the
                  // timeout covers reading the body as well as waiting for the headers.
                  return next();
              })
              .catch(function(err) {
                  if (!over)
                      done(0, none, abort.signal.aborted ? "the server did not answer in time"
                                                         : "no answer: " + err);
              })
              .finally(function() { clearTimeout(timer); });
      });
// clang-format on

}  // namespace

// Called from StartFetch's script when a request ends, well or badly. It only files the answer;
// the callback runs later, from Poll.
extern "C" EMSCRIPTEN_KEEPALIVE void pellumo_fetch_answered(int id, int status, const char* text,
                                                            int length, const char* error) {
    if (Orphans().erase(id)) return;
    // Built from pointer and length, so zero bytes inside a reply survive.
    Answers()[id] = {status, text ? std::string(text, static_cast<size_t>(length)) : "",
                     error ? error : ""};
}

namespace {

// Start lists a request and hands it to the browser, the answer lands in Answers under the same
// number, and Poll pairs the two and runs the callback. Callbacks run nowhere else, so replies
// reach the game only while it polls.
class FetchHttpClient : public HttpClient {
  public:
    explicit FetchHttpClient(int timeoutSeconds) : timeoutMs_(timeoutSeconds * 1000) {}
    ~FetchHttpClient() override {
        // No callback is run for what is still listed. An answer already in is erased; for one
        // still to come, the number is left in Orphans so that it is not stored for nobody.
        for (const Request& r : requests_)
            if (!Answers().erase(r.id)) Orphans().insert(r.id);
    }

    void Get(const void* owner, const std::string& url, HttpCallback done,
             size_t replyLimit) override {
        Start(owner, "GET", url, nullptr, {}, std::move(done), replyLimit);
    }
    void PostForm(const void* owner, const std::string& url, const FormFields& fields,
                  HttpCallback done, size_t replyLimit) override {
        // A local string is enough: StartFetch turns its arguments into JavaScript strings before
        // it returns.
        const std::string body = Encode(fields);
        Start(owner, "POST", url, &body, {}, std::move(done), replyLimit);
    }
    void PostFormWithBearer(const void* owner, const std::string& url, const std::string& token,
                            const FormFields& fields, HttpCallback done,
                            size_t replyLimit) override {
        const std::string body = Encode(fields);
        Start(owner, "POST", url, &body, token, std::move(done), replyLimit);
    }
    size_t LargestReplyHeld() const override { return largest_; }
    // The browser's request runs on; its answer is dropped when it comes.
    void Cancel(const void* owner) override {
        // Only marks the request. The list keeps its shape, so a handler may call this from inside
        // Poll.
        for (auto& r : requests_)
            if (r.owner == owner) r.cancelled = true;
    }
    void Poll() override {
        // One at a time: an answer's handler may start or cancel requests.
        for (;;) {
            // Searches from the front each time, so answers that are in together are delivered in
            // the order they were asked for, not the order they arrived.
            auto it = std::find_if(requests_.begin(), requests_.end(), [](const Request& r) {
                return r.deliverable && Answers().count(r.id);
            });
            if (it == requests_.end()) break;
            // The answer and callback are moved out and the request erased before the callback
            // runs, so nothing here still points into the list when the handler changes it.
            auto answer = Answers().extract(it->id);
            HttpCallback done = std::move(it->done);
            const bool cancelled = it->cancelled;
            // A reply given up for its size has no text and counts as 0 here.
            largest_ = std::max(largest_, answer.mapped().text.size());
            requests_.erase(it);
            if (!cancelled && done)
                done({answer.mapped().status, std::move(answer.mapped().text),
                      std::move(answer.mapped().error)});
        }
        // Cancelled requests whose answers are in are forgotten.
        requests_.remove_if([](const Request& r) {
            // The loop above took the deliverable ones, so this catches requests cancelled before
            // they first became deliverable.
            if (!r.cancelled || !Answers().count(r.id)) return false;
            Answers().erase(r.id);
            return true;
        });
        // An answer never arrives in the frame that asked.
        for (auto& r : requests_) r.deliverable = true;
    }
    bool Busy() const override {
        return std::any_of(requests_.begin(), requests_.end(),
                           [](const Request& r) { return !r.cancelled; });
    }

  private:
    struct Request {
        int id;
        // Compared as an address by Cancel and not dereferenced.
        const void* owner;
        HttpCallback done;
        bool cancelled = false;
        bool deliverable = false;
    };
    static std::string Encode(const FormFields& fields) {
        std::string body;
        for (const auto& [k, v] : fields) {
            // Every pair adds at least "=", so an empty body means the first pair: a=1 and b=2
            // give "a=1&b=2".
            if (!body.empty()) body += '&';
            body += UrlEncode(k) + "=" + UrlEncode(v);
        }
        return body;
    }
    void Start(const void* owner, const char* method, const std::string& url,
               const std::string* body, const std::string& bearer, HttpCallback done,
               size_t replyLimit) {
        // Numbered across clients: a client made anew (the game rebuilt)
        // must not take the answer to an old one's request.
        static int lastId = 0;
        const int id = ++lastId;
        requests_.push_back({id, owner, std::move(done)});
        // Null means no body at all. A form without fields still passes a pointer, to an empty
        // string, and so keeps its content type.
        StartFetch(id, method, url.c_str(), body ? body->c_str() : nullptr,
                   bearer.empty() ? nullptr : bearer.c_str(), timeoutMs_,
                   static_cast<double>(replyLimit));
    }
    int timeoutMs_;
    size_t largest_ = 0;
    std::list<Request> requests_;
};

}  // namespace

std::unique_ptr<HttpClient> MakeFetchHttpClient(int timeoutSeconds) {
    return std::make_unique<FetchHttpClient>(timeoutSeconds);
}

}  // namespace pellumo::platform
