// SPDX-License-Identifier: Apache-2.0
#pragma once

// A whole game on in-memory facilities: the board, the shell, the toolbar and
// the game controller of the real game scene, driven frame by frame. Header
// only, so that it adds no link dependency to pellumo_test_support; a test
// using it links pellumo_session.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/qipan.h"
#include "session/mydeze.h"
#include "session/scenes.h"
#include "support/test_world.h"
#include "support/wait_for.h"
#include "ui/main_camera_controller.h"
#include "ui/toolbar.h"

namespace pellumo::testing {

class GameWorld : public TestWorld {
  public:
    // A data folder, when given, is the game's from its first frame on, as
    // the saved game and the high scores are read at scene start; the
    // preferences are kept there too, as the real game keeps them.
    // `online`, when given, stands in for the score centre and Play Games.
    // `device`, when given, sets the world up before the game starts, as a
    // device is (its assets, its system language).
    explicit GameWorld(std::filesystem::path dataDir = {}, services::ServicesConfig config = {},
                       std::unique_ptr<services::OnlineSeams> online = nullptr,
                       const std::function<void(TestWorld&)>& device = {}) {
        if (!dataDir.empty())
            preferences = engine::Preferences(dataDir / "preferences.json", engine.log);
        engine.dataDir = std::move(dataDir);
        context.config = std::move(config);
        if (online) context.online = std::move(online);
        if (device) device(*this);
        RegisterGameScenes(context);
        engine.LoadScene("MahjongScene");
        Frame();  // loads the scene
        Frame();  // starts the controllers: the first New
        audio.TakePlayed();
        Shell().TakeRequestedMessages();
    }

    // The controllers go while the context they reach is still there.
    ~GameWorld() { engine.Shutdown(); }

    // This world's game: every controller of it, made with the scene.
    GameContext context{engine};

    MyDeze& Game() const { return *context.game; }
    Qipan& Board() const { return *context.board; }
    MainCameraController& Shell() const { return *context.dialogs; }
    Toolbar& Bar() const { return *context.toolbar; }
    int DialogsOpen() const { return Shell().iTotalNumOfDialogShowing; }

    // The dealing wave done, Start pressed and the reveal finished.
    void StartPlaying() {
        Advance(0.5);
        Game().onClickStart();
        Advance(1.0);
        audio.TakePlayed();
    }

    engine::Vec2 ScreenOf(int cell) const {
        return engine.camera.WorldToScreen(Board().GetPositionFromiPos(cell));
    }
    void Press(engine::Vec2 p) {
        engine.input.Press(p.x, p.y);
        Frame();
    }
    void MoveTo(engine::Vec2 p) {
        engine.input.Move(p.x, p.y);
        Frame();
    }
    void Release(engine::Vec2 p) {
        engine.input.Release(p.x, p.y);
        Frame();
    }
    void TapCell(int cell) {
        Press(ScreenOf(cell));
        Release(ScreenOf(cell));
    }
    void Tap(const CCQizi* q) { TapCell(q->iPosition); }
    // A drag of (dx, dy) world units from a cell's centre, released there.
    void Drag(int cell, float dx, float dy) {
        engine::Vec2 a = ScreenOf(cell);
        const float u = engine.camera.UnitsPerPixel();
        engine::Vec2 b{a.x + dx / u, a.y - dy / u};
        Press(a);
        MoveTo(b);
        Release(b);
    }

    // Live tiles of the current tile's kind other than the current tile.
    std::vector<CCQizi*> OthersOfCurrentKind() const {
        std::vector<CCQizi*> out;
        for (const auto& q : Board().arrayQizi)
            if (q.get() != Game().Session().qiziKenbo && q->bActive && q->bOrderVisible &&
                Game().boardRules().CanRemoveTwoQizi(q.get(), Game().Session().qiziKenbo))
                out.push_back(q.get());
        return out;
    }
    // One move as a player clearing the current kind makes it.
    void PlayOneStep() {
        if (const CCQizi* next = Game().boardRules().GetNextQiziToTap()) Tap(next);
    }
    int LiveCount() const {
        return static_cast<int>(std::count_if(Board().arrayQizi.begin(), Board().arrayQizi.end(),
                                              [](const auto& q) { return q->bActive; }));
    }
    std::vector<const DialogController*> Dialogs() const { return Shell().OpenDialogs(); }
    bool Played(const std::string& sound) const {
        const auto& p = audio.Played();
        return std::find(p.begin(), p.end(), sound) != p.end();
    }

    // Frames until every request on `http` is answered or has timed out and
    // nothing its answer set going is due any more (false when one is still
    // out after `limit`). The game's clock stands still meanwhile: however
    // long a loaded machine takes to answer, it becomes no game time, so a
    // retry waiting out its backoff never falls due in here and a test sees
    // the same frames on any machine.
    bool FramesUntilAnswered(const engine::HttpClient& http,
                             std::chrono::seconds limit = std::chrono::seconds(30)) {
        return WaitFor(
            [&] {
                Frame(0);
                return !http.Busy() && engine.scheduler.NextDueIn(engine.Time()).value_or(1) > 0;
            },
            limit, std::chrono::milliseconds(2));
    }
};

}  // namespace pellumo::testing
