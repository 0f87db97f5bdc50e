// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pellumo::engine {

// How much a spoken line matters: a higher one is never cut by a lower.
enum class AnnouncePriority { Low, Normal, High };

struct Announcement {
    std::string text;
    AnnouncePriority priority = AnnouncePriority::Normal;
    // Whether it may cut off the line being spoken (the focus moved on: the
    // old cell's name is of no use any more).
    bool mayInterrupt = false;
};

// What the game says for a player who does not see the screen: the focused
// cell, the current kind, each removal, dialogs and their buttons.
class Announcer {
  public:
    virtual ~Announcer() = default;
    virtual void Say(const Announcement& a) = 0;
    // The language of the lines to come ("en", "zh-CHS", "zh-CHT").
    virtual void SetLanguage(const std::string&) {}
};

// Keeps every line, for tests and the driver.
class RecordingAnnouncer : public Announcer {
  public:
    void Say(const Announcement& a) override { said.push_back(a); }
    std::vector<Announcement> said;
};

// Speech Dispatcher, loaded at run time from `library` (normally
// "libspeechd.so.2"): nothing, and why, when it is not installed or its
// server does not answer, so that the game stays silent rather than fails.
std::unique_ptr<Announcer> OpenSpeechDispatcher(const std::string& library, std::string* why);

}  // namespace pellumo::engine
