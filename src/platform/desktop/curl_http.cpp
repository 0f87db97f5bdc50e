// SPDX-License-Identifier: Apache-2.0
#include "platform/desktop/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <list>

namespace pellumo::platform {

using engine::FormFields;
using engine::HttpCallback;
using engine::HttpClient;
using engine::HttpResponse;
using engine::UrlEncode;

namespace {

struct Transfer {
    const void* owner;
    CURL* easy;
    std::string body;
    size_t limit;
    std::string postFields;
    HttpCallback done;
    bool finished = false;
    CURLcode result = CURLE_OK;
    // Started before the last Poll: its answer may be delivered. An answer
    // never arrives in the frame that asked, however fast the server is.
    bool deliverable = false;
    curl_slist* headers = nullptr;  // owned; freed with the handle
    bool tooLarge = false;
    size_t* largest = nullptr;  // the client's record of the largest body held
};

size_t Append(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n > t->limit - t->body.size()) {
        // Anything but n ends the transfer with a write error.
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, n);
    *t->largest = std::max(*t->largest, t->body.size());
    return n;
}

class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(long timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    ~CurlHttpClient() override {
        // The easy handles must leave the multi handle before it is cleaned up. Handlers still
        // waiting are dropped without being called.
        for (auto& t : transfers_) {
            Release(t);
        }
        curl_multi_cleanup(multi_);
    }

    void Get(const void* owner, const std::string& url, HttpCallback done,
             size_t replyLimit) override {
        Start(owner, url, nullptr, std::move(done), replyLimit);
    }

    void PostForm(const void* owner, const std::string& url, const FormFields& fields,
                  HttpCallback done, size_t replyLimit) override {
        const std::string body = FormBody(fields);
        Start(owner, url, &body, std::move(done), replyLimit);
    }

    void PostFormWithBearer(const void* owner, const std::string& url, const std::string& token,
                            const FormFields& fields, HttpCallback done,
                            size_t replyLimit) override {
        const std::string body = FormBody(fields);
        Start(owner, url, &body, std::move(done), replyLimit, "Authorization: Bearer " + token);
    }

    size_t LargestReplyHeld() const override { return largest_; }

    // Drops all of the owner's requests, also those finished but not yet delivered; their handlers
    // are never called.
    void Cancel(const void* owner) override {
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            if (it->owner == owner) {
                Release(*it);
                it = transfers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Poll() override {
        if (transfers_.empty()) return;
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            for (Transfer& t : transfers_) {
                if (t.easy != msg->easy_handle) continue;
                t.finished = true;
                t.result = msg->data.result;
                break;
            }
        }
        // One at a time: an answer's handler may start or cancel requests.
        for (;;) {
            auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                   [](const Transfer& t) { return t.finished && t.deliverable; });
            if (it == transfers_.end()) break;
            HttpResponse r;
            curl_easy_getinfo(it->easy, CURLINFO_RESPONSE_CODE, &r.status);
            const bool tooLarge = it->tooLarge || it->result == CURLE_FILESIZE_EXCEEDED;
            if (tooLarge)
                r.error = "the reply is larger than " + std::to_string(it->limit) + " bytes";
            else if (it->result != CURLE_OK)
                r.error = curl_easy_strerror(it->result);
            // The start of a reply too large is no reply: nothing of it is handed on.
            if (!tooLarge) r.text = std::move(it->body);
            HttpCallback done = std::move(it->done);
            Release(*it);
            transfers_.erase(it);
            if (done) done(r);
        }
        for (Transfer& t : transfers_) t.deliverable = true;
    }

    // Stays true while a finished answer still waits for delivery.
    bool Busy() const override { return !transfers_.empty(); }

  private:
    static std::string FormBody(const FormFields& fields) {
        std::string body;
        for (const auto& [k, v] : fields) {
            if (!body.empty()) body += '&';
            body += UrlEncode(k) + "=" + UrlEncode(v);
        }
        return body;
    }

    // The handle leaves the multi handle before it is destroyed, and the header list goes last
    // because curl uses it without copying it.
    void Release(Transfer& t) {
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
    }

    void Start(const void* owner, const std::string& url, const std::string* post,
               HttpCallback done, size_t replyLimit, const std::string& header = {}) {
        CURL* easy = curl_easy_init();
        if (!easy) {
            if (done) done({0, {}, "cannot start a request"});
            return;
        }
        transfers_.push_back(
            {owner, easy, {}, replyLimit, post ? *post : std::string(), std::move(done)});
        Transfer& t = transfers_.back();
        t.largest = &largest_;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
        // A stuck server must not leave a request (and its busy indicator)
        // hanging for the rest of the session.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeoutSeconds_);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Servers commonly drop idle connections after 5 s; reusing one just
        // as it closes fails the request, so older ones are not reused.
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 4L);
        // A reply announcing more than its limit is refused before any of it.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(replyLimit));
        if (post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.postFields.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.postFields.size()));
        }
        if (!header.empty()) {
            t.headers = curl_slist_append(nullptr, header.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
        }
        curl_multi_add_handle(multi_, easy);
        int running = 0;
        curl_multi_perform(multi_, &running);
    }

    long timeoutSeconds_;
    size_t largest_ = 0;
    CURLM* multi_;
    std::list<Transfer> transfers_;  // stable addresses for the write callback
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient(long timeoutSeconds) {
    return std::make_unique<CurlHttpClient>(timeoutSeconds);
}

}  // namespace pellumo::platform
