// SPDX-License-Identifier: Apache-2.0
// pellumo in a browser page: the same game on the canvas, its data folder in
// the browser's IndexedDB, its server the page's own origin.
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/driver.h"
#include "app/game_host.h"
#include "app/options.h"
#include "engine/log.h"
#include "platform/web/fetch_http.h"
#include "platform/web/web_platform.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kAssetsDir = "/assets";

// Where the page lets the game keep the data folder; the copy in IndexedDB
// is read before the game starts, and the server's settings for the game
// (game.conf beside the page) become the folder's pellumo.conf.
// clang-format off
EM_JS(void, MountDataFolder, (const char* dir), {
    const d = UTF8ToString(dir);
    FS.mkdir(d);
    FS.mount(IDBFS, {}, d);
    FS.syncfs(true, function(err) {
        if (err) console.warn("pellumo: the saved data could not be read", err);
        fetch("game.conf", {cache : "no-cache"})
            .then(function(r) { return r.ok ? r.text() : null; })
            .catch(function() { return null; })
            .then(function(text) {
                const path = d + "/pellumo.conf";
                let old = null;
                try { old = FS.readFile(path, {encoding : "utf8"}); } catch (e) {}
                if (text !== null && text !== old) FS.writeFile(path, text);
                _pellumo_data_ready();
            });
    });
});
// clang-format on

// The page's address parameters as command-line flags (those a player may
// choose: the language, repeatable shuffles, advertisements, the daily deal
// a shared result names), and whether
// the page was opened for tests.
// clang-format off
EM_JS(char*, PageFlags, (), {
    const p = new URLSearchParams(location.search);
    const flags = [];
    for (const name of["lang", "seed", "ads", "store", "clock"])
        if (p.has(name)) flags.push("--" + name, p.get(name));
    // A shared daily result's address opens that deal's page.
    if (p.has("deal")) flags.push("--daily", p.get("deal"));
    // A shared challenge's address lays out that deal.
    if (p.has("challenge")) flags.push("--challenge", p.get("challenge"));
    return pellumoNewUTF8(flags.join("\n"));
});
// clang-format on

// clang-format off
EM_JS(int, PageIsUnderTest, (),
      { return new URLSearchParams(location.search).has("test") ? 1 : 0; });
// clang-format on

// The browser's first language as a locale name ("zh_CN", "en_US"): the
// script subtag stands for its usual region where none is given.
// clang-format off
EM_JS(char*, BrowserLanguage, (), {
    const tag = (navigator.languages && navigator.languages[0]) || navigator.language || "en";
    const parts = tag.split("-");
    let region = parts.slice(1).find(s => s.length == 2);
    const script = parts.slice(1).find(s => s.length == 4);
    if (!region && script) region = script.toLowerCase() == "hant" ? "TW" : "CN";
    return pellumoNewUTF8(parts[0] + (region ? "_" + region.toUpperCase() : ""));
});
// clang-format on

// clang-format off
EM_JS(char*, PageOrigin, (), { return pellumoNewUTF8(location.origin); });
// clang-format on

std::string TakeString(char* text) {
    std::string s = text ? text : "";
    free(text);
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

struct Game {
    pellumo::GameOptions options;
    std::unique_ptr<pellumo::platform::WebPlatform> platform;
    std::unique_ptr<pellumo::GameHost> host;
    // Under test the driver owns the game, as under --headless; its own
    // platform lends only the simulated clock of its timed commands.
    std::unique_ptr<pellumo::platform::HeadlessPlatform> driverPlatform;
    std::unique_ptr<pellumo::Driver> driver;
};
Game* game = nullptr;

// clang-format off
EM_JS(void, ShowStartProblem, (const char* text), {
    if (Module.pellumoProblem) Module.pellumoProblem(UTF8ToString(text));
});
// clang-format on

void Fail(const std::string& why) {
    std::fprintf(stderr, "pellumo: %s\n", why.c_str());
    ShowStartProblem(why.c_str());
}

// clang-format off
EM_JS(void, TellPageFirstFrame, (), {
    if (Module.pellumoFirstFrame) Module.pellumoFirstFrame();
});
// clang-format on
// clang-format off
EM_JS(void, TellPageFrame, (double ms, int drew), {
    if (Module.pellumoFrame) Module.pellumoFrame(ms, drew);
});
// clang-format on

// The game on the page's canvas; the frames follow it.
std::unique_ptr<pellumo::GameHost> MakeHost(std::string* error) {
    static const pellumo::platform::ShippedFonts fonts(std::string(kAssetsDir) +
                                                       "/fonts/pellumo-text.ttf");
    auto& p = *game->platform;
    auto options = game->options;
    std::tie(options.width, options.height) = p.ScreenSize();
    auto host =
        pellumo::GameHost::Create(options, p.renderer(), p.audio(), p.system(),
                                  {pellumo::platform::MakeFetchHttpClient(), &fonts}, error);
    if (host) p.Start(host->engine);
    return host;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pellumo_data_ready() {
    std::string error;
    auto options = pellumo::ParseOptions(Lines(TakeString(PageFlags())), &error);
    if (!options) return Fail(error);
    options->dataDir = kDataDir;
    options->assetsDir = kAssetsDir;
    options->serverUrl = TakeString(PageOrigin());

    game = new Game();
    game->platform = pellumo::platform::WebPlatform::Create(&error);
    if (!game->platform) return Fail(error);
    auto& p = *game->platform;
    std::tie(options->width, options->height) = p.ScreenSize();
    // A CSS pixel is the phone's density-independent pixel.
    options->dpi = 160.f * p.PixelRatio();
    p.system().language = options->lang.empty() ? TakeString(BrowserLanguage()) : options->lang;
    p.system().deviceModel = "Browser";
    game->options = *options;
    p.afterFirstPicture = [] { TellPageFirstFrame(); };
    p.afterFrame = [](double seconds, bool drew) { TellPageFrame(seconds * 1000, drew); };
    if (PageIsUnderTest()) {
        // Its drawing surface stays tiny: the page's own screenshots show
        // what the canvas drew.
        game->driverPlatform = pellumo::platform::HeadlessPlatform::Create(16, 16, &error);
        if (!game->driverPlatform) return Fail(error);
        game->driver = std::make_unique<pellumo::Driver>(*game->driverPlatform, MakeHost);
        if (!game->driver->Start(&error)) return Fail(error);
        return;
    }
    game->host = MakeHost(&error);
    if (!game->host) Fail(error);
}

// The page holds the frames while it copies the data folder to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void pellumo_hold(int held) {
    if (game && game->platform) game->platform->Hold(held != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void pellumo_visibility(int visible) {
    if (game && game->platform) game->platform->SetVisible(visible != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void pellumo_back() {
    if (game && game->platform) game->platform->Back();
}

// The page's text field: what was typed, and the editing keys.
extern "C" EMSCRIPTEN_KEEPALIVE void pellumo_typed(const char* text) {
    if (game && game->platform && text) game->platform->Typed(text);
}
extern "C" EMSCRIPTEN_KEEPALIVE void pellumo_key(int key) {
    using Key = pellumo::platform::WebPlatform::EditKey;
    if (game && game->platform && key >= 1 && key <= static_cast<int>(Key::Escape))
        game->platform->Pressed(static_cast<Key>(key));
}

// The in-page driver: one command line, one JSON answer (off unless the page
// was opened for tests).
extern "C" EMSCRIPTEN_KEEPALIVE char* pellumo_drive(const char* line) {
    std::string answer = R"({"error":"the driver is off: open the page with ?test"})";
    if (game && game->driver) {
        // The driver's timed commands run on from the wall clock's now.
        game->driverPlatform->wallTime =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        auto reply = game->driver->Execute(line ? line : "");
        answer = reply ? reply->dump() : "{}";
    }
    char* out = static_cast<char*>(malloc(answer.size() + 1));
    memcpy(out, answer.c_str(), answer.size() + 1);
    return out;
}

int main() {
    // The browser's console is the log; the data folder holds no log file.
    pellumo::engine::SetLogSink([](pellumo::engine::LogLevel level, std::string_view line) {
        std::fprintf(level == pellumo::engine::LogLevel::Info ? stdout : stderr, "%.*s\n",
                     static_cast<int>(line.size()), line.data());
    });
    MountDataFolder(kDataDir);
    return 0;
}
