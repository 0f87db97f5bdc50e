// SPDX-License-Identifier: Apache-2.0
// The game host on the desktop: libcurl, fontconfig, and the assets beside
// the program.
#include "app/game_host.h"
#include "platform/desktop/curl_http.h"
#include "platform/desktop/fontconfig_fonts.h"

namespace pellumo {

// Finds the assets folder from the running executable's real location, trying three layouts in
// turn, and returns an empty path when none holds the tile folder. The program path counts only
// when /proc/self/exe cannot be resolved.
std::filesystem::path FindAssetsDir(const std::filesystem::path& program) {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    std::filesystem::path base = ec ? program.parent_path() : exe.parent_path();
    for (auto dir : {base / ".." / "assets", base / "assets", base / ".." / "share" / "pellumo"})
        if (std::filesystem::exists(dir / "MajiangTiles2D", ec)) return dir.lexically_normal();
    return {};
}

PlatformParts DesktopParts() {
    // Static because PlatformParts keeps a plain pointer to the fonts, which must outlive the
    // host; the HTTP client is made anew per call and handed over.
    static const platform::FontconfigFonts fonts;
    return {platform::MakeCurlHttpClient(), &fonts};
}

std::unique_ptr<GameHost> GameHost::Create(const GameOptions& options, platform::Renderer& renderer,
                                           engine::Audio& audio, engine::SystemServices& system,
                                           std::string* error) {
    return Create(options, renderer, audio, system, DesktopParts(), error);
}

}  // namespace pellumo
