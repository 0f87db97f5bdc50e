/*
 * Adds `endDisplay` to `state`, a snapshot of the display after a won game. It joins the game's
 * progress counters with counts taken over the two tile lists, and adds the certificate's text
 * while that is shown. It only reads, so asking for the state does not move the timeline.
 */
#include <algorithm>

#include "app/driver.h"
#include "session/end_of_game.h"
#include "session/mydeze.h"

namespace pellumo {

void RegisterEndCommands(Driver& driver) {
    // Enough of the end-of-game display to follow its timeline from a script.
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        MyDeze* g = driver.game();
        if (!g) return;
        // The score board object may be absent, so the pointer is tested before its flag.
        const bool certificate = g->boardScore && g->boardScore->shown;
        auto count = [](const auto& tiles, auto pred) {
            // Each element is dereferenced before the test, so the lists must hold no null.
            return std::count_if(tiles.begin(), tiles.end(),
                                 [&](const auto& q) { return pred(*q); });
        };
        nlohmann::json d = {
            {"phase",
             session::DisplayPhase(g->bDisplayingZhongzi, certificate, g->iCurrBiHuaIndex)},
            {"displaying", g->bDisplayingZhongzi},
            {"stroke", g->iCurrBiHuaIndex},
            {"entry", g->iCurrCiBiPositionIndex},
            {"characterTiles", g->arrayQiziZhongzi.size()},
            {"redTiles", count(g->arrayQiziZhongzi,
                               [](const CCQizi& q) {
                                   // Green and blue must be exactly zero: (1, 0, 0) counts, (1,
                                   // 0.1, 0) does not. A tile without a base sprite is not
                                   // counted.
                                   return q.qiziBaseSprite && q.qiziBaseSprite->tint.g == 0.f &&
                                          q.qiziBaseSprite->tint.b == 0.f;
                               })},
            {"fillTiles", g->arrayQiziFa.size()},
            {"fillShown", count(g->arrayQiziFa, [](const CCQizi& q) { return q.IsShown(); })},
            {"fillMoving", count(g->arrayQiziFa, [](const CCQizi& q) { return q.fMoveTime > 0; })},
            {"certificate", certificate},
        };
        // The text objects are touched only while the certificate is shown.
        if (certificate) {
            d["lines"] = {
                {"title", g->text_iCert1Title->text},
                {"date", g->text_iCert6Time->text},
                {"userName", g->text_iCert2UserName->text},
                {"lastScore", g->text_iCert4LastScore->text},
                {"bestScore", g->text_iCert3BestScore->text},
                {"completion", g->text_iCert5Completion->text},
                {"app", g->text_iCert7App->text},
            };
        }
        j["endDisplay"] = d;
    });
}

}  // namespace pellumo
