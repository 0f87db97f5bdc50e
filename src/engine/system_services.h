// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace pellumo::engine {

// What the operating system does for the game: links, sharing, and facts
// about the installation. The desktop makes the facts configurable so tests
// and users can choose which store the build pretends to come from.
class SystemServices {
  public:
    virtual ~SystemServices() = default;
    // Opens a link with the system's handler; an empty link does nothing.
    // False when no handler took it, so the player can be told.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Returns false when sharing is not possible.
    virtual bool ShareText(const std::string& subject, const std::string& text) = 0;
    virtual std::string InstallerPackageName() const = 0;
    virtual std::string ApplicationId() const = 0;
    virtual std::string DeviceModel() const = 0;
    virtual std::string SystemLanguage() const = 0;
    virtual void SetBusyIndicator(bool shown) = 0;
};

// The facts about the installation as chosen, where no system reports them:
// on the desktop, in headless runs and in tests.
class ChosenSystemFacts : public SystemServices {
  public:
    std::string InstallerPackageName() const override { return installer; }
    std::string ApplicationId() const override { return applicationId; }
    std::string DeviceModel() const override { return deviceModel; }
    std::string SystemLanguage() const override { return language; }

    std::string installer;
    std::string applicationId = "com.pellumo.game";
    std::string deviceModel = "Desktop";
    std::string language = "en";
};

// Remembers what was asked of it: the headless platform's services and the
// tests'.
class RecordingSystemServices : public ChosenSystemFacts {
  public:
    bool OpenUrl(const std::string& url) override {
        if (!url.empty() && canOpenLinks) openedUrls.push_back(url);
        return canOpenLinks;
    }
    bool ShareText(const std::string& subject, const std::string& text) override {
        shared.push_back(subject + "\n" + text);
        return true;
    }
    void SetBusyIndicator(bool shown) override { busy = shown; }

    bool busy = false;
    bool canOpenLinks = true;
    std::vector<std::string> openedUrls;
    std::vector<std::string> shared;
};

}  // namespace pellumo::engine
