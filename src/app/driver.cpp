// SPDX-License-Identifier: Apache-2.0
#include "app/driver.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "board/qipan.h"
#include "common/command_line.h"
#include "services/app_services.h"
#include "session/mydeze.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {

// Every failed command answers with an object holding the key "error"; Run looks for that key to
// decide the exit code, so a successful answer must not use it.
nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}

// Writes to v only on success, so a caller's default survives a bad word. Infinities and NaN are
// refused here because they would slip past or upset later range checks: NaN, for one, is neither
// below 0 nor above 36000.
bool ToFloat(const std::string& s, float* v) {
    const auto value = common::ParseNumber<float>(s);
    if (!value || !std::isfinite(*value)) return false;
    *v = *value;
    return true;
}

// Gives 0 to 15, or -1 for any other character; 'b' and 'B' both give 11. Callers must test the
// sign before they combine digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Splits one line into words, either bare or in double quotes: tap "a b" c gives three words, the
// second with its blank. A malformed quoted word refuses the whole line, so no command runs on
// half its arguments. A line of blanks gives an empty list, not an error. The error pointer may be
// null.
std::optional<Driver::Args> SplitCommandLine(const std::string& line, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    Driver::Args out;
    size_t i = 0;
    while (true) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i == line.size()) return out;
        std::string word;
        if (line[i] != '"') {
            // A bare word is taken as it stands, quotes and backslashes too,
            // as scripts have always written it.
            while (i < line.size() && !blank(line[i])) word += line[i++];
            out.push_back(std::move(word));
            continue;
        }
        // The opening position is kept because an unclosed quote is only noticed at the end of the
        // line, and the message should point back to where it began. An empty pair of quotes is a
        // valid word, the way to pass an empty argument.
        const size_t opened = i++;
        while (i < line.size() && line[i] != '"') {
            if (line[i] != '\\') {
                word += line[i++];
                continue;
            }
            // A backslash as the last character reads as '\0' here, which matches no known escape
            // and so ends in the error below instead of reading past the line.
            const char e = i + 1 < line.size() ? line[i + 1] : '\0';
            i += 2;
            if (e == '\\' || e == '"') {
                word += e;
            } else if (e == 'n') {
                word += '\n';
            } else if (e == 't') {
                word += '\t';
            } else if (e == 'x' && i + 1 < line.size() && HexDigit(line[i]) >= 0 &&
                       HexDigit(line[i + 1]) >= 0) {
                // i already stands on the first digit after the x, so \x41 gives 4 * 16 + 1 = 65,
                // the letter A. Both digits are required; with fewer, the escape is reported as
                // unknown.
                word += static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
                i += 2;
            } else {
                // Columns count from 1. With the backslash at index 4, i is 6 by now and the
                // message says column 5.
                return fail("unknown escape at column " + std::to_string(i - 1) +
                            " (known: \\\\ \\\" \\n \\t \\xHH)");
            }
        }
        if (i >= line.size())
            return fail("the quote at column " + std::to_string(opened + 1) + " is not closed");
        ++i;
        // Without this check "ab"cd would silently become two words. i is one past the closing
        // quote, which is that quote's column counted from 1.
        if (i < line.size() && !blank(line[i]))
            return fail("a closing quote must end its word (column " + std::to_string(i) + ")");
        out.push_back(std::move(word));
    }
}

// Only registers commands; the host is built later by Start. The handlers call engine() when they
// run rather than keeping a reference, so they still work after Restart has replaced the host.
// They capture this, so the driver must stay at its address, and they copy ok and the shared
// helpers, which are locals of this constructor.
Driver::Driver(platform::HeadlessPlatform& p, HostFactory factory)
    : platform(p), factory_(std::move(factory)) {
    auto ok = nlohmann::json{{"ok", true}};
    Register("wait", [this, ok](const Args& a) {
        float s = 0;
        if (a.size() != 1 || !ToFloat(a[0], &s) || s < 0 || s > 36000)
            return Error("wait needs seconds (0 to 36000)");
        platform.Advance(engine(), s);
        return ok;
    });
    // Shared by press, move and release: what is 0, 1 or 2 in that order. Each runs one frame, so
    // a script can build a drag from separate steps with the game updating between them.
    auto pointer = [this, ok](const Args& a, int what) {
        float x = 0, y = 0;
        if (a.size() != 2 || !ToFloat(a[0], &x) || !ToFloat(a[1], &y))
            return Error("needs X Y in screen pixels");
        auto& in = engine().input;
        if (what == 0) in.Press(x, y);
        if (what == 1) in.Move(x, y);
        if (what == 2) in.Release(x, y);
        platform.Frame(engine());
        return ok;
    };
    // A press and its release in one frame, as a quick mouse click or a
    // fast tap arrives.
    Register("click", [this, ok](const Args& a) {
        float x = 0, y = 0;
        if (a.size() != 2 || !ToFloat(a[0], &x) || !ToFloat(a[1], &y))
            return Error("click needs X Y in screen pixels");
        engine().input.Press(x, y);
        engine().input.Release(x, y);
        platform.Frame(engine());
        return ok;
    });
    // The number of arguments picks the meaning: one is the name of an account screen button, two
    // are a point on the screen. Any other count falls through to the pointer's error.
    Register("press", [this, pointer](const Args& a) {
        return a.size() == 1 ? PressAccountButton(*this, a[0]) : pointer(a, 0);
    });
    Register("move", [pointer](const Args& a) { return pointer(a, 1); });
    Register("release", [pointer](const Args& a) { return pointer(a, 2); });
    Register("tap", [this, ok](const Args& a) {
        const auto cell = a.size() == 1 ? common::ParseNumber<int>(a[0], 1, 144) : std::nullopt;
        if (!cell) return Error("tap needs a cell from 1 to 144");
        engine::Vec2 c = CellCentre(*cell);
        // Unlike click, the press and the release get a frame each, so the game sees the pointer
        // held down before it is let go.
        engine().input.Press(c.x, c.y);
        platform.Frame(engine());
        engine().input.Release(c.x, c.y);
        platform.Frame(engine());
        return ok;
    });
    // key NAME...: each key pressed in a frame of its own, by the names the
    // key bindings use (up, return, space, n, ctrl+z, f1...); back is the
    // system's Back (Escape), return and tab also reach the interface.
    Register("key", [this, ok](const Args& a) {
        if (a.empty()) return Error("key needs key names (back, up, return, space, n, ctrl+z...)");
        for (const std::string& name : a) {
            auto& in = engine().input;
            if (name == "back" || name == "escape") {
                in.backPressed = true;
            } else {
                in.PressKey(name);
                // The flags are or-ed in so that a key of another name does not clear one already
                // set. Names are not checked here; an unknown one goes to PressKey and the command
                // still answers ok.
                in.keyEnter |= name == "return";
                in.keyTab |= name == "tab" || name == "shift+tab";
                in.keyLeft |= name == "left";
                in.keyRight |= name == "right";
            }
            platform.Frame(engine());
            // The interface moves its focus over two frames (wrapping past
            // the last button takes the second), as a person's keys, never
            // a frame apart, always allow.
            if (engine().interfaceTakesKeys) platform.Frame(engine());
        }
        return ok;
    });
    Register("focus", [this, ok](const Args& a) {
        if (a.size() != 1 || (a[0] != "lost" && a[0] != "gained"))
            return Error("focus needs lost or gained");
        engine().SendFocus(a[0] == "gained");
        platform.Frame(engine());
        return ok;
    });
    // Alone: the application sent to the background and back. With "game":
    // the player's own pause of the game in play, and its resume.
    auto pause = [this, ok](const Args& a, bool paused) {
        if (a.size() > 1 || (a.size() == 1 && a[0] != "game"))
            return Error(std::string(paused ? "pause" : "resume") + " takes nothing or: game");
        if (a.empty()) {
            engine().SendPause(paused);
        } else {
            // Pause and Resume report whether they took effect. When they refuse, the command
            // returns its error without running a frame.
            MyDeze* g = game();
            if (!g) return Error("there is no game");
            if (!(paused ? g->Pause() : g->Resume()))
                return Error(paused ? "no real game in play to pause" : "the game is not paused");
        }
        platform.Frame(engine());
        return ok;
    };
    Register("pause", [pause](const Args& a) { return pause(a, true); });
    Register("resume", [pause](const Args& a) { return pause(a, false); });
    // `speech record`: what the game says is kept from now on instead of
    // spoken; `speech`: the lines kept since the last look.
    Register("speech", [this](const Args& a) {
        if (a.size() == 1 && a[0] == "record") {
            engine().announcer = std::make_unique<engine::RecordingAnnouncer>();
            return nlohmann::json{{"ok", true}};
        }
        if (!a.empty()) return Error("speech takes nothing or record");
        // The cast doubles as the test for recording: it gives null while any other announcer is
        // installed. Sending speech record a second time installs a fresh recorder and drops the
        // lines not yet read.
        auto* recorder = dynamic_cast<engine::RecordingAnnouncer*>(engine().announcer.get());
        if (!recorder) return Error("speech is not being recorded (speech record)");
        auto lines = nlohmann::json::array();
        for (const auto& said : recorder->said)
            lines.push_back({{"text", said.text},
                             {"priority", static_cast<int>(said.priority)},
                             {"interrupts", said.mayInterrupt}});
        recorder->said.clear();
        return nlohmann::json{{"said", lines}};
    });
    Register("state", [this](const Args&) {
        // stage and tiles are there from the start, so a script finds both keys even if no writer
        // fills them. The writers share one object and run in the order they were added, so a
        // later one can overwrite an earlier one's key.
        nlohmann::json j = {{"stage", 0}, {"tiles", nlohmann::json::array()}};
        for (auto& w : stateWriters_) w(j);
        return j;
    });
    Register("sounds", [this](const Args&) {
        return nlohmann::json{{"sounds", platform.audio().TakePlayed()}};
    });
    Register("screenshot", [this, ok](const Args& a) {
        if (a.size() != 1) return Error("screenshot needs a file name");
        std::string why;
        if (!platform.Screenshot(engine(), a[0], &why)) return Error(why);
        return ok;
    });
    Register("restart", [this, ok](const Args&) {
        std::string why;
        if (!Restart(&why)) return Error(why);
        return ok;
    });
    Register("quit", [this, ok](const Args&) {
        quit = true;
        return ok;
    });
    // These come after the built-in commands, and Register replaces on an equal name, so a name
    // reused in one of these calls would take over the earlier command.
    RegisterBoardCommands(*this);
    RegisterSessionCommands(*this);
    RegisterUiCommands(*this);
    RegisterServicesCommands(*this);
    RegisterStorageCommands(*this);
    RegisterDemoCommands(*this);
    RegisterToolbarCommands(*this);
    RegisterEndCommands(*this);
    RegisterOnlineCommands(*this);
    RegisterAccountCommands(*this);
    RegisterHistoryCommands(*this);
    RegisterDailyCommands(*this);
}

// Runs one frame before any command, so the first one meets a host that has already been updated
// once. On failure the factory is handed error to explain itself.
bool Driver::Start(std::string* error) {
    host_ = factory_(error);
    if (!host_) return false;
    platform.Frame(engine());
    return true;
}

bool Driver::Restart(std::string* error) {
    // The system ends an application only after sending it to the background,
    // so the game gets its chance to save; then it is gone without a word.
    if (host_) {
        engine().SendFocus(false);
        engine().SendPause(true);
        platform.Frame(engine());
    }
    // The old host is destroyed before the factory runs, so the two never exist side by side;
    // assigning the new one over it would build it while the old one was still alive.
    host_.reset();
    return Start(error);
}

void Driver::Register(const std::string& name, Command command) {
    commands_[name] = std::move(command);
}

void Driver::AddStateWriter(std::function<void(nlohmann::json&)> writer) {
    stateWriters_.push_back(std::move(writer));
}

// Turns a board cell into screen pixels through the current camera, so the result holds only until
// the camera or layout changes. With no board it gives a default Vec2.
engine::Vec2 Driver::CellCentre(int cell) const {
    const Qipan* board = host_->context.board;
    if (!board) return {};
    return host_->engine.camera.WorldToScreen(board->GetPositionFromiPos(cell));
}

// Returns nothing for a blank line or a comment, which Run then leaves unanswered. The blanks
// skipped here are the ones SplitCommandLine skips, so past this test words[0] exists. A # counts
// as a comment only at the start of a line.
std::optional<nlohmann::json> Driver::Execute(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return std::nullopt;
    std::string why;
    const auto split = SplitCommandLine(line, &why);
    if (!split) return Error(why);
    const Args& words = *split;
    auto it = commands_.find(words[0]);
    if (it == commands_.end()) return Error("unknown command " + words[0]);
    Args args(words.begin() + 1, words.end());
    return it->second(args);
}

// Reads one command per line and writes one line of JSON for each answer. Both quit conditions are
// tested before reading, so no further line is consumed after quit. An error does not stop the
// script, but a single one makes the result 1 even if all later commands succeed. Bytes that are
// not valid UTF-8, which \xHH can produce, are replaced in the output instead of making dump
// throw.
int Driver::Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit && !engine().QuitRequested() && std::getline(in, line)) {
        auto answer = Execute(line);
        if (!answer) continue;
        if (answer->contains("error")) hadError = true;
        out << answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        // Flushed after each answer so that a program driving this through a pipe can wait for it
        // before sending the next command.
        out.flush();
    }
    return hadError ? 1 : 0;
}

int Driver::DialogsOpen() {
    const MainCameraController* shell = host_->context.dialogs;
    return shell ? shell->iTotalNumOfDialogShowing : 0;
}

// Without services the answer is false, the same as being offline.
bool Driver::InternetConnected() {
    const services::AppServices* s = host_->context.services;
    return s && s->IsInternetConnected();
}

}  // namespace pellumo
