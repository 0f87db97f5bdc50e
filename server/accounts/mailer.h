// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pellumo::server {

struct MailMessage {
    std::string to;  // an address the account service has checked
    std::string subject;
    std::string body;  // UTF-8, lines separated by \n
};

struct MailOptions {
    // smtp://host:port or smtps://host:port; empty: no relay, write to the outbox.
    std::string smtp_url;
    std::string from = "pellumo@localhost";
    std::string user;      // empty: the relay takes mail without logging in
    std::string password;  // never logged
    std::filesystem::path outbox;
    long timeout_s = 30;
};

// The message as it goes on the wire: headers, a blank line, the body, CRLF.
std::string FormatMail(const MailOptions& options, const MailMessage& message);

// One delivery, on the calling thread; false with `error` set.
bool SendBySmtp(const MailOptions& options, const MailMessage& message, std::string* error);
// Writes the message as a file of its own in the outbox; its path, or empty.
std::filesystem::path WriteToOutbox(const MailOptions& options, const MailMessage& message,
                                    std::string* error);

// Sends mail on a thread of its own, so that a request answers at once and
// in the same time whether a message went out or not. Logs each delivery
// without the message (it carries a code) or its address.
class Mailer {
  public:
    explicit Mailer(MailOptions options);
    ~Mailer();  // delivers what is queued, then stops

    void Send(MailMessage message);
    // Waits until every message queued so far is delivered or given up.
    void Flush();

  private:
    void Loop();
    void Deliver(const MailMessage& message);

    MailOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<MailMessage> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pellumo::server
