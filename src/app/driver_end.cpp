// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "app/driver.h"
#include "session/end_of_game.h"
#include "session/mydeze.h"

namespace pellumo {

// Adds `endDisplay` to `state`: the phase of the end-of-game display, counts of its tiles and,
// while the certificate is up, its texts. It reads the display through a const reference and
// registers no command. Without a game the key is absent.
void RegisterEndCommands(Driver& driver) {
    // Enough of the end-of-game display to follow its timeline from a script.
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        MyDeze* g = driver.game();
        if (!g) return;
        const session::EndOfGameDisplay& display = g->endDisplay();
        // Read once, so that `phase`, `certificate` and the presence of `lines` agree within one
        // answer.
        const bool certificate = display.CertificateShown();
        // The lists hold pointers; they are dereferenced here, so an entry must not be null and
        // the tests below can take a plain CCQizi.
        auto count = [](const auto& tiles, auto pred) {
            return std::count_if(tiles.begin(), tiles.end(),
                                 [&](const auto& q) { return pred(*q); });
        };
        nlohmann::json d = {
            {"phase",
             session::DisplayPhase(g->Session().bDisplayingZhongzi, certificate, display.Stroke())},
            {"displaying", g->Session().bDisplayingZhongzi},
            {"stroke", display.Stroke()},
            {"entry", display.Entry()},
            {"characterTiles", display.CharacterTiles().size()},
            {"redTiles", count(display.CharacterTiles(),
                               [](const CCQizi& q) {
                                   // Red means that green and blue are exactly 0; the red part is
                                   // not tested. A tint of (1, 0, 0) counts, (1, 0.1, 0) does not,
                                   // nor does a tile without a base sprite.
                                   return q.qiziBaseSprite && q.qiziBaseSprite->tint.g == 0.f &&
                                          q.qiziBaseSprite->tint.b == 0.f;
                               })},
            {"fillTiles", display.FillTiles().size()},
            {"fillShown", count(display.FillTiles(), [](const CCQizi& q) { return q.IsShown(); })},
            {"fillMoving",
             count(display.FillTiles(), [](const CCQizi& q) { return q.fMoveTime > 0; })},
            {"certificate", certificate},
        };
        // The text pointers are used without a null test, so they are read only while the
        // certificate is shown.
        if (certificate) {
            const session::EndOfGameDisplay::Certificate lines = display.Lines();
            d["lines"] = {
                {"title", lines.title->text},
                {"date", lines.time->text},
                {"userName", lines.userName->text},
                {"lastScore", lines.lastScore->text},
                {"bestScore", lines.bestScore->text},
                {"completion", lines.completion->text},
                {"app", lines.app->text},
            };
        }
        j["endDisplay"] = d;
    });
}

}  // namespace pellumo
