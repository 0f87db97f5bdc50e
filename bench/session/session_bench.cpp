// How long a whole game takes to simulate headless, and what one count of
// removable pairs costs. Prints figures; decides nothing.
#include <chrono>
#include <cstdio>
#include <string>

#include "board/qipan.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "session/mydeze.h"
#include "session/scenes.h"
#include "ui/main_camera_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
using pellumo::MyDeze;
using pellumo::Qipan;

struct World {
    World() {
        engine.camera.SetScreen(540, 960, 160);
        engine.camera.orthographicSize = 40;
        engine.preferences = &preferences;
        engine.audio = &audio;
        engine.system = &system;
        engine.random.Seed(1);
        engine.SetWallTime(1767225600.0);
        for (int i = 0; i < 47; ++i) {
            engine.sheet.sprites.push_back({"majiangtile-ipadhd_" + std::to_string(i),
                                            (i % 8) * 120, (i / 8) * 156, 120, 156});
            engine.sheet.byName[engine.sheet.sprites.back().name] = i;
        }
        engine.sheet.pixelsPerUnit = 120;
        pellumo::RegisterGameScenes(engine);
        engine.LoadScene("MahjongScene");
        Frame();
        Frame();
    }
    ~World() { engine.Shutdown(); }
    void Frame() {
        engine.SetWallTime(engine.WallTime() + 1.0 / 60);
        engine.Frame(1.f / 60);
        audio.TakePlayed();
    }
    void Advance(double s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) Frame();
    }
    void Tap(int cell) {
        auto p = engine.camera.WorldToScreen(Qipan::instance->GetPositionFromiPos(cell));
        engine.input.Press(p.x, p.y);
        Frame();
        engine.input.Release(p.x, p.y);
        Frame();
    }
    int NextCell() {
        MyDeze& g = *MyDeze::instance;
        for (const auto& q : Qipan::instance->arrayQizi)
            if (q.get() != g.qiziKenbo && q->bActive && q->bOrderVisible &&
                g.CanRemoveTwoQizi(q.get(), g.qiziKenbo))
                return q->iPosition;
        return g.qiziKenbo ? g.qiziKenbo->iPosition : 0;
    }

    pellumo::engine::Engine engine;
    pellumo::engine::Preferences preferences;
    pellumo::engine::RecordingAudio audio;
    pellumo::engine::RecordingSystemServices system;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
    pellumo::engine::SetLogSink([](pellumo::engine::LogLevel, std::string_view) {});
    World w;
    constexpr int kGames = 20;
    double total = 0, best = 1e9;
    int frames = 0;
    for (int game = 0; game < kGames; ++game) {
        const int before = w.engine.FrameCount();
        const auto t0 = Clock::now();
        MyDeze::instance->onClickNew();
        w.Advance(0.5);
        MyDeze::instance->onClickStart();
        w.Advance(0.6);
        int removals = 0;
        while (MyDeze::_GameStage == pellumo::_PlayingGame && removals < 200) {
            w.Tap(w.NextCell());
            ++removals;
        }
        const double ms = Ms(Clock::now() - t0);
        if (removals != 106 || MyDeze::instance->iCurrStepNumber != 106) {
            std::fprintf(stderr, "game %d ended after %d removals\n", game, removals);
            return 1;
        }
        total += ms;
        best = std::min(best, ms);
        frames = w.engine.FrameCount() - before;
        // Close the score message so that the next game is not behind a dialog.
        auto* shell = pellumo::MainCameraController::instance;
        for (const auto* d : shell->OpenDialogs()) shell->PressDialogButton(d->id, 0);
        w.Advance(0.2);
    }
    std::printf(
        "whole game, 106 removals through %d frames: %.2f ms mean, %.2f ms best (%d games)\n",
        frames, total / kGames, best, kGames);

    MyDeze::instance->onClickNew();
    w.Advance(0.5);
    MyDeze::instance->onClickStart();
    w.Advance(0.6);
    constexpr int kCounts = 20000;
    int sink = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kCounts; ++i) sink += MyDeze::instance->GetCountOfSeekMatchableQizi();
    const double us = Ms(Clock::now() - t0) * 1000.0 / kCounts;
    std::printf("removable-pairs count on a fresh 106-tile board: %.2f us (%d pairs)\n", us,
                sink / kCounts);
    return 0;
}
