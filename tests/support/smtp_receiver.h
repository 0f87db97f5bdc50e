// SPDX-License-Identifier: Apache-2.0
#pragma once

// A mail relay of the tests' own on a loopback port: it speaks just enough
// SMTP to take every message it is sent, one connection after another, and
// keeps them for the test to read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace pellumo::testing {

// Collects the mail that code under test sends over SMTP. The constructor listens on a loopback
// port and starts one thread, in which Serve accepts connections and Talk reads each line by line,
// answers the commands and stores a message when its lone dot arrives. The test's own thread
// meanwhile reads copies through Transcript, Mails and CodeFor, and one mutex guards what both
// threads touch. The destructor unblocks the thread, joins it, and only then closes the listening
// socket.
class SmtpReceiver {
  public:
    struct Mail {
        std::string from;  // the address of MAIL FROM
        std::vector<std::string> to;
        std::string text;  // headers and body, lines ending in \n, dots unstuffed
    };

    SmtpReceiver() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the kernel picks a free one, and getsockname below reads back
        // which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last: Serve needs the listening socket, and port_ can be read without the lock
        // because it is set before the thread exists and not changed afterwards.
        thread_ = std::thread([this] { Serve(); });
    }
    ~SmtpReceiver() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            // Ends a read that Talk is blocked in; without it the join could have to wait for the
            // receive timeout.
            if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
        }
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    SmtpReceiver(const SmtpReceiver&) = delete;
    SmtpReceiver& operator=(const SmtpReceiver&) = delete;

    int port() const { return port_; }
    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

    // Every line the clients sent, in order.
    std::string Transcript() {
        std::lock_guard lock(mutex_);
        return transcript_;
    }
    // The messages taken so far, oldest first.
    std::vector<Mail> Mails() {
        std::lock_guard lock(mutex_);
        return mails_;
    }
    // The code (XXXX-XXXX-XXXX) of the newest message to `to` whose text
    // holds `about`, or empty.
    std::string CodeFor(const std::string& to, const std::string& about = "") {
        static const std::regex code("[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}");
        // Works on a copy, so the lock is not held during the search and the receiver can go on
        // storing mail.
        const auto mails = Mails();
        for (auto it = mails.rbegin(); it != mails.rend(); ++it) {
            bool addressed = false;
            for (const auto& rcpt : it->to) addressed = addressed || rcpt == to;
            if (!addressed || it->text.find(about) == std::string::npos) continue;
            std::smatch m;
            // A matching message without a code does not end the search: the next older one is
            // tried.
            if (std::regex_search(it->text, m, code)) return m.str();
        }
        return "";
    }

  private:
    // "MAIL FROM:<a@b>" gives "a@b".
    static std::string AddressIn(const std::string& line) {
        // In "MAIL FROM:<a@b>" open is 10 and close is 14, so the three characters from 11 are
        // taken. A line without a proper pair of brackets gives an empty address.
        const size_t open = line.find('<'), close = line.rfind('>');
        if (open == std::string::npos || close == std::string::npos || close < open) return "";
        return line.substr(open + 1, close - open - 1);
    }

    void Serve() {
        for (;;) {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            {
                std::lock_guard lock(mutex_);
                // The destructor may have run its locked part between accept and here, when
                // client_ was still -1 and there was nothing to shut down. This connection is then
                // dropped instead of being read.
                if (stopping_) {
                    ::close(c);
                    return;
                }
                client_ = c;
            }
            Talk(c);
            // Clearing client_ and closing the socket happen under one lock, so the destructor
            // can't shut down a descriptor number that has already been closed.
            std::lock_guard lock(mutex_);
            client_ = -1;
            ::close(c);
        }
    }

    void Talk(int c) {
        // A client silent for ten seconds makes read fail, which ends the connection and lets
        // Serve accept the next one.
        timeval tv{10, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        auto say = [c](const std::string& line) {
            const std::string text = line + "\r\n";
            (void)!::write(c, text.data(), text.size());
        };
        say("220 test ESMTP");
        Mail mail;
        // Holds what has arrived but not yet been handled: a read may end in the middle of a line
        // or bring several lines at once.
        std::string buffer;
        bool data = false;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(c, chunk, sizeof chunk);
            if (n <= 0) return;
            buffer.append(chunk, size_t(n));
            size_t end;
            while ((end = buffer.find("\r\n")) != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                // Held until the line is handled and answered. The message is stored before "250
                // kept" goes out, so a client that has seen that reply finds it in Mails().
                std::lock_guard lock(mutex_);
                transcript_ += line + "\n";
                if (data) {
                    if (line == ".") {
                        data = false;
                        mails_.push_back(std::move(mail));
                        // The old value was moved from; the next message on this connection must
                        // start without earlier recipients or text.
                        mail = {};
                        say("250 kept");
                    } else {
                        // SMTP senders double a leading dot so that a body line can't be taken for
                        // the end mark: "..x" arrives and ".x" is kept.
                        if (line.rfind("..", 0) == 0) line.erase(0, 1);
                        mail.text += line + "\n";
                    }
                    continue;
                }
                const std::string verb = line.substr(0, 4);
                if (verb == "EHLO" || verb == "HELO") {
                    say("250 test");
                } else if (verb == "MAIL") {
                    mail.from = AddressIn(line);
                    say("250 ok");
                } else if (verb == "RCPT") {
                    mail.to.push_back(AddressIn(line));
                    say("250 ok");
                } else if (verb == "DATA") {
                    data = true;
                    say("354 go on");
                } else if (verb == "QUIT") {
                    say("221 bye");
                    return;
                } else {
                    say("250 ok");
                }
            }
        }
    }

    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    std::thread thread_;
    std::mutex mutex_;
    // Body lines are included as they were sent, with any doubled dots still in place.
    std::string transcript_;
    std::vector<Mail> mails_;
};

}  // namespace pellumo::testing
