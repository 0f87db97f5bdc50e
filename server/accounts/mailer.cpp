// SPDX-License-Identifier: Apache-2.0
#include "server/accounts/mailer.h"

#include <curl/curl.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

#include "common/atomic_file.h"
#include "server/base/server_log.h"

namespace pellumo::server {

namespace {

// Delivers mail in the background, so that a request never waits for a relay. Send puts a message
// on a queue guarded by one mutex; a single worker thread in Loop takes them in order and hands
// each to Deliver, which sends it by SMTP or, with no relay configured, writes it to the outbox
// directory. Both routes use the text FormatMail builds. A failed delivery is logged and the
// message dropped, with no second try. Destroying the Mailer first works through what is still
// queued.
std::string UtcNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

// Gives two digits a byte, high half first: 175 becomes "af", and 12 bytes make 24 characters.
std::string RandomHex(size_t bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < bytes; ++i) {
        const uint32_t b = randombytes_uniform(256);
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
    }
    return hex;
}

// RFC 2047: a subject beyond ASCII travels as encoded UTF-8.
std::string EncodedWord(const std::string& text) {
    bool ascii = true;
    // Control characters count as beyond ASCII too, so a line break in a subject is encoded and
    // cannot start a new header.
    for (unsigned char c : text) ascii = ascii && c >= 0x20 && c < 0x7f;
    if (ascii) return text;
    std::string b64(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes a closing zero byte, which is cut off here. For "é", two bytes,
    // the buffer holds 5 and "w6k=" remains.
    b64.resize(b64.find('\0'));
    return "=?UTF-8?B?" + b64 + "?=";
}

// Points at the text without owning it; the string must outlive the transfer.
struct Upload {
    const std::string* text;
    size_t done = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = upload->text->size() - upload->done;
    // With 100 bytes to send and room for 64, successive calls return 64, 36 and then 0, which
    // tells libcurl the mail is complete.
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->text->data() + upload->done, n);
    upload->done += n;
    return n;
}

}  // namespace

std::string FormatMail(const MailOptions& options, const MailMessage& message) {
    std::string mail;
    mail += "Date: " + UtcNow("%a, %d %b %Y %H:%M:%S +0000") + "\r\n";
    mail += "From: Pellumo <" + options.from + ">\r\n";
    mail += "To: <" + message.to + ">\r\n";
    mail += "Subject: " + EncodedWord(message.subject) + "\r\n";
    const size_t at = options.from.find('@');
    mail += "Message-ID: <" + RandomHex(12) + "@" +
            (at == std::string::npos ? std::string("pellumo") : options.from.substr(at + 1)) +
            ">\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: text/plain; charset=utf-8\r\n";
    mail += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Mail lines must end in CRLF, so each bare newline of the body is widened; other bytes pass
    // unchanged.
    for (char c : message.body) {
        if (c == '\n')
            mail += "\r\n";
        else
            mail.push_back(c);
    }
    // An empty body adds nothing here, as the blank line after the headers already ends in CRLF.
    if (mail.size() < 2 || mail.compare(mail.size() - 2, 2, "\r\n") != 0) mail += "\r\n";
    return mail;
}

bool SendBySmtp(const MailOptions& options, const MailMessage& message, std::string* error) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        if (error) *error = "libcurl cannot start";
        return false;
    }
    const std::string text = FormatMail(options, message);
    Upload upload{&text};
    // libcurl keeps a pointer to this list rather than a copy, so it is freed only after the
    // transfer. The upload and the error buffer must last as long.
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + message.to + ">").c_str());
    char why[CURL_ERROR_SIZE] = {0};
    const std::string from = "<" + options.from + ">";
    curl_easy_setopt(curl, CURLOPT_URL, options.smtp_url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.timeout_s);
    // An unreachable relay must not hold up a stopping server for long.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
    // A password never crosses the network in the clear: with a login the
    // relay must speak TLS; without one, TLS is used when the relay offers it.
    const bool login = !options.user.empty();
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, options.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, options.password.c_str());
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    // The buffer stays empty when libcurl has no detail to add; the general text for the code is
    // used then.
    if (rc != CURLE_OK && error) *error = why[0] ? why : curl_easy_strerror(rc);
    return rc == CURLE_OK;
}

std::filesystem::path WriteToOutbox(const MailOptions& options, const MailMessage& message,
                                    std::string* error) {
    // Shared by the whole process, as the time in the name is only exact to the second. The number
    // wraps from 999999 to 000000.
    static std::atomic<uint32_t> sequence{0};
    std::error_code ec;
    // Owner only: the messages carry codes.
    if (std::filesystem::create_directories(options.outbox, ec) && !ec) {
        std::filesystem::permissions(options.outbox, std::filesystem::perms::owner_all, ec);
    }
    if (ec) {
        if (error) *error = "cannot create " + options.outbox.string() + ": " + ec.message();
        return {};
    }
    // The name tells the order; nothing of the message goes into it.
    char seq[16];
    std::snprintf(seq, sizeof seq, "%06u", unsigned(++sequence % 1000000));
    const auto path =
        options.outbox / (UtcNow("%Y%m%dT%H%M%SZ") + "-" + seq + "-" + RandomHex(4) + ".eml");
    if (!common::WriteFileAtomic(path, FormatMail(options, message), error,
                                 common::FileAccess::OwnerOnly)) {
        return {};
    }
    return path;
}

// The libraries are set up before the worker starts, since it uses both. sodium_init returns 1
// when already initialised, so only a negative result is fatal. The thread starts last, when every
// member it may touch is built.
Mailer::Mailer(MailOptions options) : options_(std::move(options)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (sodium_init() < 0) std::abort();
    thread_ = std::thread([this] { Loop(); });
}

Mailer::~Mailer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    // Can take a while: the worker delivers every queued message before it ends.
    thread_.join();
}

void Mailer::Send(MailMessage message) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(message));
    }
    wake_.notify_one();
}

void Mailer::Flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, because a message leaves it before it is delivered; busy_
    // covers that gap.
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void Mailer::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // The wait also ends for a stop request, but messages still queued are handled first; the
        // loop ends only once none remain.
        if (queue_.empty()) break;  // stopping, and nothing left
        MailMessage message = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Delivery runs unlocked so that Send can go on queueing while a relay is slow. busy_ was
        // set beforehand, under the lock, so Flush still sees work in progress.
        lock.unlock();
        Deliver(message);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void Mailer::Deliver(const MailMessage& message) {
    std::string error;
    if (options_.smtp_url.empty()) {
        const auto path = WriteToOutbox(options_, message, &error);
        // An empty path is how WriteToOutbox reports failure.
        if (path.empty()) {
            LogLine("pellumo-server: a message for an account could not be written: " + error);
        } else {
            LogLine(
                "pellumo-server: no mail relay configured: a message for an account was "
                "written to " +
                path.string());
        }
        return;
    }
    if (!SendBySmtp(options_, message, &error)) {
        LogLine("pellumo-server: a message for an account could not be sent through " +
                options_.smtp_url + ": " + error);
    }
}

}  // namespace pellumo::server
