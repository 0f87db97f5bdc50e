// SPDX-License-Identifier: Apache-2.0
#include "app/game_host.h"

#include "engine/log.h"
#include "services/services.h"
#include "session/scenes.h"
#include "ui/interface_glyphs.h"

namespace pellumo {

std::unique_ptr<GameHost> GameHost::Create(const GameOptions& options, platform::Renderer& renderer,
                                           engine::Audio& audio, engine::SystemServices& system,
                                           PlatformParts parts, std::string* error) {
    std::unique_ptr<GameHost> host(new GameHost());
    host->options = options;
    engine::Engine& e = host->engine;
    e.camera.SetScreen(options.width, options.height, options.dpi);
    // 40 units of half height: the board's fixed 2-unit margins and the
    // 2-unit drag threshold come to about half a tile on a phone.
    e.camera.orthographicSize = 40.f;
    e.assetsDir = options.assetsDir;
    e.dataDir = options.dataDir;
    if (options.seed) e.random.Seed(*options.seed);

    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec) {
        *error = "cannot use the data folder " + options.dataDir.string() + ": " + ec.message();
        return nullptr;
    }
    host->preferences_ =
        std::make_unique<engine::Preferences>(options.dataDir / "preferences.json", e.log);
    e.preferences = host->preferences_.get();
    // Speech when the player turned it on; silent, with a line in the log,
    // where Speech Dispatcher is not installed or not running.
    if (e.preferences->GetInt("speech", 0) == 1) {
        std::string why;
        e.announcer = engine::OpenSpeechDispatcher("libspeechd.so.2", &why);
        if (!e.announcer) e.log.Info(why);
    }
    host->http_ = std::move(parts.http);
    e.http = host->http_.get();
    e.audio = &audio;
    e.system = &system;

    const auto sheetDir = options.assetsDir / "MajiangTiles2D";
    if (!renderer.LoadSheet(e, (sheetDir / "majiangtile-ipadhd.png").string(),
                            (sheetDir / "majiangtile-ipadhd.txt").string(), error))
        return nullptr;
    e.useTileSheet = [&renderer, &e, sheetDir](bool colourVision) {
        const std::string name =
            colourVision ? "majiangtile-ipadhd-colourvision" : "majiangtile-ipadhd";
        std::string why;
        if (renderer.LoadSheet(e, (sheetDir / (name + ".png")).string(),
                               (sheetDir / (name + ".txt")).string(), &why))
            return true;
        e.log.Warning("the tiles stay as they are: " + why);
        return false;
    };
    if (e.preferences->GetInt(kPrefColourVisionTiles, 0) == 1) e.useTileSheet(true);

    // Chinese coverage is needed for the tiles' texts and two of the languages.
    const engine::FontLocator& fonts = *parts.fonts;
    auto font = fonts.Find("WenQuanYi Micro Hei", "中文漢字");
    if (!font) font = fonts.Find("sans-serif", "中文漢字");
    if (!font || !renderer.SetTextFont(*font)) {
        *error = "no font with Chinese characters found (install fonts-wqy-microhei)";
        return nullptr;
    }
    // The interface font holds the glyphs of the language the game will
    // choose at scene start, from the same system language.
    e.SetInterfaceFont(*font, 26.f * options.height / 960.f,
                       ui::InterfaceGlyphsFor(options.assetsDir / "lang", system.SystemLanguage()));

    // pellumo.conf in the data folder, over the machine's, then the command
    // line: where the score server and the makers' pages are, the store, the
    // advertisements.
    services::ServicesOverrides overrides;
    overrides.serverUrl = options.serverUrl;
    overrides.installer = options.store;
    if (options.ads) overrides.ads = services::ParseAdsMode(*options.ads);
    host->context.config =
        services::LoadServicesConfig(options.dataDir, overrides, e.log, PELLUMO_MACHINE_CONFIG);
    host->context.config.openDailyDeal = options.dailyDeal;
    host->context.config.openChallenge = options.challengeCode;

    RegisterGameScenes(host->context);
    e.LoadScene("MahjongScene");
    return host;
}

GameHost::~GameHost() {
    engine.Shutdown();
    // The games client cancels its requests on the HTTP client, which goes next.
    context.playGames.reset();
    engine.http = nullptr;
    engine.preferences = nullptr;
}

}  // namespace pellumo
