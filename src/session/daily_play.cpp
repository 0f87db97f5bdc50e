// SPDX-License-Identifier: Apache-2.0
#include "session/daily_play.h"

#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "online/daily_centre.h"
#include "online/daily_scene.h"
#include "online/my_score_center.h"
#include "services/ad_controller.h"
#include "services/house_ads.h"
#include "services/product.h"
#include "session/mydeze.h"
#include "session/time_score.h"
#include "storage/deal_code.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {

// The key doubles as the English text and is looked up in the player's language here, so callers
// pass it untranslated. Without dialogs the message is dropped.
void Tell(GameContext& context, const std::string& key) {
    if (context.dialogs)
        context.dialogs->ShowInstantMessage(context.language.LocalizedTemplate(key));
}

// What the player hears once the score centre answered for a run.
void TellSettled(GameContext& context, const DailyRun& run) {
    if (!context.dialogs) return;
    const Localizer& l = context.language;
    switch (run.state) {
        // Only a ranked run has numbers to show: deal 12 with rank 3 of 40 fills the template as
        // "Daily deal #12: rank 3 of 40".
        case DailyRunState::Ranked:
            context.dialogs->ShowInstantMessage(
                Format(l.LocalizedTemplate("Daily deal #%d: rank %d of %d"), run.deal, run.rank,
                       run.total));
            break;
        case DailyRunState::NotRanked:
            Tell(context, "Kept, not ranked: only the first run of a daily deal counts.");
            break;
        case DailyRunState::Practice:
            Tell(context, "A missed day played: kept, not ranked.");
            break;
        case DailyRunState::Refused:
            Tell(context, "The score centre did not take this daily run.");
            break;
        // These two states are not outcomes yet, so the player hears nothing.
        case DailyRunState::Waiting:
        case DailyRunState::Playing:
            break;
    }
}

// The system's share (the clipboard on the desktop), as the daily page's
// and a won challenge's Share both hand a line on.
void ShareResult(GameContext& context, const std::string& text) {
    engine::Engine& e = context.engine;
    // A missing system service and a share that fails end the same way: the error is logged, and
    // the clipboard message below is not shown.
    if (!e.system || !e.system->ShareText("", text)) {
        e.log.Error("Error encountered: sharing is not available");
        return;
    }
    Tell(context, "The share text is on the clipboard. Paste it anywhere.");
}

// The last challenge won: its time and hints, and what opens its deal
// (the browser's address where the server serves the game, else the code).
void ShareChallenge(GameContext& context) {
    auto* centre = context.engine.Find<online::DailyCentre>();
    // The win is read through the centre, so both must exist before it is dereferenced; with
    // either absent, the command does nothing.
    if (!centre || !centre->LastChallengeWin()) return;
    const auto& win = *centre->LastChallengeWin();
    const std::string code = ChallengeCode(win.deal);
    const Localizer& l = context.language;
    ShareResult(context, online::SharedResultLine(
                             l, l.Localize("Pellumo challenge"), session::TimeScoreText(win.ms),
                             win.hints, std::nullopt,
                             centre->WebGameServed()
                                 ? centre->ChallengeAddress(code)
                                 : Format(l.LocalizedTemplate("Challenge code: %@"), code)));
}

// A game in play (or a demo) is finished or ended first; a deal waiting
// for Start, or a finished one, gives way at once.
bool NothingInPlay(const MyDeze& game) {
    // The closing display counts as in play too. Its timed steps keep working on the board until
    // ShowGameOverCallBack clears the flag, so a new deal laid out before then would be caught up
    // in them.
    return game.Session()._GameStage != _PlayingGame && !game.Session().bDisplayingZhongzi;
}

}  // namespace

void ConnectDailyDeal(GameContext& context) {
    engine::Engine& e = context.engine;
    // An existing centre means the wiring is already done; a second call changes nothing. The
    // callbacks below hold `context` by reference, so it must outlive them.
    if (e.Find<online::DailyCentre>()) return;
    online::DailyCentreConfig config;
    config.serverUrl = context.config.serverUrl;
    config.privateKey = context.config.scoreKey;
    config.appName = services::GetThisAppNameNoBlank();
    // The user name is passed as a function, so it is looked up whenever the centre asks for it,
    // and is empty while there is no score centre.
    auto* centre = e.Spawn<online::DailyCentre>(std::move(config), [&context] {
        return context.scoreCenter ? context.scoreCenter->GetUserName() : std::string();
    });
    centre->onRunSettled = [&context](const DailyRun& run) { TellSettled(context, run); };
    centre->onBookKeptAside = [&context](const std::string& keptAs) {
        if (context.dialogs)
            context.dialogs->ShowInstantMessage(
                Format(context.language.LocalizedTemplate(
                           "The daily runs file was damaged. It is kept as %@ and a new one "
                           "has begun."),
                       keptAs));
    };
    // The hook can only be set on a controller that already exists, which is why the game must be
    // made before this call.
    if (context.game)
        context.game->onRecordedWin = [&e, &context](const rules::MoveRecord& record,
                                                     int32_t score) {
            auto* daily = e.Find<online::DailyCentre>();
            // The daily centre is offered every recorded win first. Only a win it does not take
            // can be kept as a challenge win, and then only if the deal came from a text, is not
            // of the daily kind and its record has steps.
            if (!daily || daily->TakeWin(record, score)) return;
            const MyDeze* g = context.game;
            if (g && g->Session().strGameChallenge && g->Session().kindOfDeal != GameKind::Daily &&
                !record.steps.empty())
                daily->KeepChallengeWin(record, score);
        };
    context.commands.Register(iVanta_Daily, [&context] { OpenDailyPage(context); });
    // ShowGameOver offers its Share button only when this command is registered.
    context.commands.Register(iVanta_ShareChallenge, [&context] { ShareChallenge(context); });
    // Started from a shared challenge: its deal on the board, for Start.
    if (const auto code = std::exchange(context.config.openChallenge, std::nullopt))
        e.scheduler.NextFrame(centre,
                              [&context, code = *code] { PlayChallengeCode(context, code); });
    // Started from a shared result's address: its deal's page first.
    if (const auto asked = std::exchange(context.config.openDailyDeal, std::nullopt)) {
        // The deal asked for is left with the centre before the page opens a frame later.
        // `std::exchange` empties the config's request, so connecting again does not repeat it.
        centre->AskToShow(*asked);
        e.scheduler.NextFrame(centre, [&context] { OpenDailyPage(context); });
    }
    // Only the house service has an entry to the daily page; with any other ad service the cast
    // gives null and nothing is set.
    if (context.ads)
        if (auto* house = dynamic_cast<services::HouseAdService*>(context.ads->service.get()))
            house->openDailyDeal = [&context] { OpenDailyPage(context); };
}

void PlayChallengeCode(GameContext& context, const std::string& code) {
    MyDeze* game = context.game;
    const auto deal = DealOfChallengeCode(code);
    // A code that does not decode to a deal is ignored without a message.
    if (!game || !deal) return;
    if (!NothingInPlay(*game)) return Tell(context, "Finish or end the game in play first.");
    game->onClickNew_Do(common::FormatDealText(*deal));
    Tell(context, "A shared challenge: press Start.");
}

void OpenDailyPage(GameContext& context) {
    context.engine.LoadScene("DailyScene");
}

void PlayDailyDeal(GameContext& context, std::optional<int64_t> missed) {
    auto* centre = context.engine.Find<online::DailyCentre>();
    MyDeze* game = context.game;
    if (!centre || !game) return;
    if (!NothingInPlay(*game)) return Tell(context, "Finish or end the game in play first.");
    // The answer may come later, so the callback looks up the game and the centre again instead of
    // keeping the pointers found above.
    centre->AskForDeal(missed, [&context](const online::DailyTicket* ticket,
                                          const std::string& why) {
        // Without a ticket, `why` is the reason, and Tell uses it as a message key.
        if (!ticket) return Tell(context, why);
        MyDeze* g = context.game;
        // Checked a second time because the player may have started a game while the request was
        // under way; the ticket is then dropped and that game stays.
        if (!g || !NothingInPlay(*g)) return;
        context.engine.UnloadScene("DailyScene");
        g->onClickNew_Do(ticket->dealText);
        // This mark keeps the win hook from storing the run as a challenge win, and ShowGameOver
        // from offering the challenge's Share.
        g->SetKindOfDeal(GameKind::Daily);
        auto* c = context.engine.Find<online::DailyCentre>();
        if (context.dialogs)
            context.dialogs->ShowInstantMessage(Format(
                context.language.LocalizedTemplate(c && c->TicketIsPractice()
                                                       ? "Daily deal #%d (missed day, unranked): "
                                                         "press Start."
                                                       : "Daily deal #%d: press Start."),
                ticket->deal));
    });
}

void RegisterDailyScene(GameContext& context) {
    context.engine.RegisterScene("DailyScene", [&context](engine::Engine& e) {
        online::DailySceneController::Hooks hooks;
        hooks.play = [&context](std::optional<int64_t> missed) { PlayDailyDeal(context, missed); };
        hooks.share = [&context](const std::string& text) { ShareResult(context, text); };
        hooks.streakHidden = [&e] {
            // The streak is hidden only when 1 is stored; without preferences, or before a first
            // choice, it shows.
            return e.preferences && e.preferences->GetInt(kDailyStreakHiddenKey, 0) == 1;
        };
        hooks.hideStreak = [&e](bool hidden) {
            if (e.preferences) e.preferences->SetInt(kDailyStreakHiddenKey, hidden ? 1 : 0);
        };
        hooks.timeScoreText = session::TimeScoreText;
        // The centre is looked up each time the scene loads, so the scene can be registered before
        // ConnectDailyDeal has made one.
        e.Spawn<online::DailySceneController>(context.language, e.Find<online::DailyCentre>(),
                                              std::move(hooks));
    });
}

}  // namespace pellumo
