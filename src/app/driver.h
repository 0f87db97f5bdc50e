// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "platform/headless/headless_platform.h"

namespace pellumo {

// Drives the real game from text commands, one a line, answering each with
// one JSON object a line. How we test whole flows, reproduce bugs, and play
// without a display.
class Driver {
  public:
    using Args = std::vector<std::string>;
    using Command = std::function<nlohmann::json(const Args&)>;
    using HostFactory = std::function<std::unique_ptr<GameHost>(std::string* error)>;

    Driver(platform::HeadlessPlatform& platform, HostFactory factory);
    bool Start(std::string* error);

    // Each subsystem adds its commands and its keys of `state`.
    void Register(const std::string& name, Command command);
    void AddStateWriter(std::function<void(nlohmann::json&)> writer);

    // Runs one line; returns the answer (nothing for a blank or comment line).
    std::optional<nlohmann::json> Execute(const std::string& line);
    // Runs every line; returns the exit status (0, or 1 after an error answer).
    int Run(std::istream& in, std::ostream& out);

    bool quit = false;
    bool hadError = false;
    platform::HeadlessPlatform& platform;
    GameHost& host() { return *host_; }
    engine::Engine& engine() { return host_->engine; }
    GameContext& context() { return host_->context; }
    MyDeze* game() { return host_->context.game; }
    Qipan* board() { return host_->context.board; }
    int DialogsOpen();
    bool InternetConnected();
    // Ends the game as the system would and builds it again on the same data.
    bool Restart(std::string* error);

    // Screen pixel of a cell's centre.
    engine::Vec2 CellCentre(int cell) const;

  private:
    HostFactory factory_;
    std::unique_ptr<GameHost> host_;
    std::map<std::string, Command> commands_;
    std::vector<std::function<void(nlohmann::json&)>> stateWriters_;
};

// The words of a command line, split at blanks. A word that starts with a
// double quote runs to the closing quote, blanks and all, and knows the
// escapes \\ \" \n \t \xHH; any other word is taken as it stands.
// Nothing, and why, for an open quote or an unknown escape.
std::optional<Driver::Args> SplitCommandLine(const std::string& line, std::string* error);

// The command sets, one per subsystem.
void RegisterBoardCommands(Driver& driver);
void RegisterSessionCommands(Driver& driver);
void RegisterUiCommands(Driver& driver);
void RegisterServicesCommands(Driver& driver);
void RegisterStorageCommands(Driver& driver);
void RegisterDemoCommands(Driver& driver);
void RegisterToolbarCommands(Driver& driver);
void RegisterEndCommands(Driver& driver);
void RegisterOnlineCommands(Driver& driver);
void RegisterAccountCommands(Driver& driver);
void RegisterHistoryCommands(Driver& driver);
void RegisterDailyCommands(Driver& driver);
// `press NAME`: a button of the enabled account screen.
nlohmann::json PressAccountButton(Driver& driver, const std::string& name);

}  // namespace pellumo
