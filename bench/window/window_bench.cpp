// SPDX-License-Identifier: Apache-2.0
// The game in a real window, driven through its own frame loop: time to the
// first picture, CPU while the current tile pulses, each frame's cost during
// the end-of-game display and how long that display lasts, the spacing of
// the demo's removals, and peak memory. Prints figures; decides nothing.
//   window_bench WIDTHxHEIGHT [DPI [LAUNCH_NS [RENDERER]]]
// LAUNCH_NS: when the program was started, nanoseconds since 1970 (as
// `date +%s%N` gives), so that the first paint counts loading the program.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "board/qipan.h"
#include "engine/log.h"
#include "platform/sdl/desktop_platform.h"
#include "session/mydeze.h"
#include "ui/toolbar.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Adds user and system time of the whole process, every thread included, so one reading means
// little by itself; the pulse phase takes the difference of two.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes the vector by value because it sorts: removalTimes and displayMs must keep their order in
// time. An empty list gives 0, which also keeps v.size() - 1 from wrapping round.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, rounded half up: for 10 values and q = 0.5 this is 4.5 + 0.5 = 5, the sixth
    // smallest. q = 0 gives the minimum and q = 1 the maximum, which is how the spacing figures
    // are printed.
    size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(k, v.size() - 1)];
}

int ActiveTiles(const pellumo::GameContext& game) {
    int n = 0;
    if (game.board)
        for (const auto& q : game.board->arrayQizi) n += q->bActive ? 1 : 0;
    return n;
}

// The tile a player clearing the current kind would tap next.
int NextCell(const pellumo::GameContext& game) {
    // A null game or no tile to tap both come out as 0, and the Play phase reads 0 as "press
    // nothing this frame".
    const pellumo::CCQizi* next = game.game ? game.game->boardRules().GetNextQiziToTap() : nullptr;
    return next ? next->iPosition : 0;
}

// Passed through in this order, once each. Launch, Pulse, Play, Display and Demo are left from the
// frame callback, Dealing and Pause by timers set on entering them.
enum class Phase { Launch, Dealing, Pulse, Play, Display, Pause, Demo, Done };

}  // namespace

int main(int argc, char** argv) {
    // Taken before anything else, so that without LAUNCH_NS the first paint still counts all of
    // main's own work.
    auto launched = Clock::now();
    int width = 540, height = 960;
    float dpi = 160;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: window_bench WIDTHxHEIGHT [DPI]\n");
        return 2;
    }
    if (argc > 2) dpi = static_cast<float>(std::atof(argv[2]));
    if (argc > 3) {
        // The start comes as wall-clock time but the bench measures on the steady clock, so the
        // time elapsed since then is carried over instead of the instant: a program started 80 ms
        // ago moves `launched` back by 80 ms.
        const auto since = std::chrono::system_clock::now().time_since_epoch() -
                           std::chrono::nanoseconds(std::strtoll(argv[3], nullptr, 10));
        launched -= std::chrono::duration_cast<Clock::duration>(since);
    }
    auto renderer = pellumo::platform::RendererChoice::Automatic;
    if (argc > 4) {
        const auto choice = pellumo::platform::ParseRendererChoice(argv[4]);
        if (!choice) {
            std::fprintf(stderr, "window_bench: RENDERER is auto, software or accelerated\n");
            return 2;
        }
        renderer = *choice;
    }
    std::string drawing;
    // Set before the platform and the host are created, so that lines logged while they start are
    // seen too. Keeps the latest line that begins with "drawing with"; rfind from position 0 is a
    // test of the beginning alone.
    pellumo::engine::SetLogSink([&drawing](pellumo::engine::LogLevel, std::string_view line) {
        if (line.rfind("drawing with", 0) == 0) drawing = line;
    });

    pellumo::GameOptions options;
    options.width = width, options.height = height, options.dpi = dpi;
    options.seed = 1;
    options.lang = "en";
    options.ads = "none";
    options.serverUrl = "http://127.0.0.1:9";  // refused at once: no waiting on a network
    options.assetsDir = pellumo::FindAssetsDir(argv[0]);
    // The process id gives each run a folder of its own, so that no saved game or settings of
    // another run change what is measured.
    options.dataDir =
        fs::temp_directory_path() / ("pellumo-window-bench-" + std::to_string(::getpid()));
    if (options.assetsDir.empty()) {
        std::fprintf(stderr, "window_bench: no assets next to the program\n");
        return 1;
    }
    std::string error;
    auto platform = pellumo::platform::DesktopPlatform::Create(width, height, &error, renderer);
    if (!platform) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 1;
    }
    platform->system().language = "en";
    auto host = pellumo::GameHost::Create(options, platform->renderer(), platform->audio(),
                                          platform->system(), &error);
    if (!host) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 1;
    }
    pellumo::engine::Engine& engine = host->engine;

    // Everything from here to `enter` is captured by reference by the frame callback and the
    // timers, so it has to stay in main's scope until Run has returned.
    Phase phase = Phase::Launch;
    Clock::time_point phaseStart = Clock::now(), displayStart;
    double firstPaintMs = 0, cpuStart = 0, pulseCpu = 0, displaySeconds = 0;
    std::vector<double> displayMs, removalTimes;
    double openingHole = 0;  // when play began with the hole the demo's deal makes
    bool pressed = false;
    int tiles = 0, taps = 0;
    int owner = 0;  // the bench's own timed steps
    // Phase and start time change together; the 10 s of Pulse and the 40 s limit of Demo are
    // measured from phaseStart.
    auto enter = [&](Phase p) {
        phase = p;
        phaseStart = Clock::now();
    };
    // The whole bench is this state machine, stepped once after each frame. It must stay cheap,
    // since its own work runs on the same thread of events as the game it measures.
    platform->loop().afterFrame = [&](const pellumo::platform::FrameLoop::FrameReport& r) {
        const auto now = Clock::now();
        auto* g = host->context.game;
        switch (phase) {
            case Phase::Launch:
                // The first report comes after the first frame, so this is the time to the first
                // picture. The phase changes at once, so it is taken a single time.
                firstPaintMs = Seconds(launched, now) * 1000;
                enter(Phase::Dealing);
                // Both timers count from the first frame: Start is pressed at 1 s, and at 7 s, 6 s
                // after the press, the pulse is measured.
                engine.scheduler.After(&owner, 1.0, [&] {
                    if (host->context.toolbar) host->context.toolbar->Press("Start");
                });
                // The deal and the reveal are over after 6 s: the tile pulses.
                engine.scheduler.After(&owner, 7.0, [&] {
                    enter(Phase::Pulse);
                    cpuStart = CpuSeconds();
                });
                break;
            case Phase::Pulse:
                if (Seconds(phaseStart, now) >= 10) {
                    // Divided by the time that really passed, since the frame that ends the phase
                    // comes a little after 10 s. For example 0.5 s of CPU over 10 s gives 0.05,
                    // printed as 5 %.
                    pulseCpu = (CpuSeconds() - cpuStart) / Seconds(phaseStart, now);
                    enter(Phase::Play);
                }
                break;
            case Phase::Play: {
                // Looked at before any tap, so the bench stops playing as soon as the display
                // begins. This frame starts the display's clock, but its cost is not among
                // displayMs.
                if (g && g->Session().bDisplayingZhongzi) {
                    enter(Phase::Display);
                    displayStart = now;
                    break;
                }
                // Counts frames, not tiles: a press and its release take one frame each, so 2000
                // allows about 1000 taps. Past that the run quits and the later figures stay at
                // zero.
                if (++taps > 2000) {
                    std::fprintf(stderr, "window_bench: the game did not finish\n");
                    engine.Quit();
                    break;
                }
                auto& in = engine.input;
                // Press and release fall on alternate frames, so the game sees the button down for
                // a frame. The release goes where the pointer already is.
                if (pressed) {
                    in.Release(in.pointer.x, in.pointer.y);
                } else if (const int cell = NextCell(host->context)) {
                    // Cells have world positions, while the input takes screen coordinates; the
                    // camera converts between them at the moment of the press.
                    const auto c =
                        engine.camera.WorldToScreen(host->context.board->GetPositionFromiPos(cell));
                    in.Press(c.x, c.y);
                }
                pressed = !pressed;
                break;
            }
            case Phase::Display:
                if (g && g->Session().bDisplayingZhongzi) {
                    // Uses the frame's work time from the report, not the distance between frames,
                    // so waiting for the display does not count as cost.
                    displayMs.push_back(r.workSeconds * 1000);
                    break;
                }
                displaySeconds = Seconds(displayStart, now);
                enter(Phase::Pause);
                engine.scheduler.After(&owner, 2.0, [&] {
                    if (host->context.toolbar) host->context.toolbar->Press("New");
                });
                // Two seconds after New. The tile count is taken before Demo is entered, so the
                // first frame of that phase has a baseline to compare with.
                engine.scheduler.After(&owner, 4.0, [&] {
                    if (host->context.game) host->context.game->demo().CheckToDemo();
                    tiles = ActiveTiles(host->context);
                    enter(Phase::Demo);
                });
                break;
            case Phase::Demo: {
                // Removals are seen as a drop from the frame before; a rise just becomes the new
                // baseline. Tiles that go within one frame count as one removal, so a pair is one
                // entry.
                const int n = ActiveTiles(host->context);
                // The first drop is the opening hole, many tiles at once as
                // play begins; the demo's own removals follow it.
                if (n < tiles && openingHole == 0)
                    openingHole = Seconds(launched, now);
                else if (n < tiles)
                    removalTimes.push_back(Seconds(launched, now));
                tiles = n;
                // Ten removals give nine gaps. The 40 s limit ends the run if the demo stalls, and
                // the figures then rest on what was seen.
                if (removalTimes.size() >= 10 || Seconds(phaseStart, now) > 40) {
                    enter(Phase::Done);
                    engine.Quit();
                }
                break;
            }
            case Phase::Dealing:
            case Phase::Pause:
            case Phase::Done:
                break;
        }
    };
    platform->Run(engine, launched);

    // With fewer than two removals this stays empty and Quantile prints zeros.
    std::vector<double> gaps;
    for (size_t i = 1; i < removalTimes.size(); ++i)
        gaps.push_back(removalTimes[i] - removalTimes[i - 1]);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("window %dx%d: %s\n", width, height, drawing.c_str());
    std::printf("window %dx%d: first paint %.0f ms\n", width, height, firstPaintMs);
    std::printf("window %dx%d: CPU while the current tile pulses %.2f %% of a core (10 s)\n", width,
                height, pulseCpu * 100);
    std::printf(
        "window %dx%d: end-of-game display %zu frames, median %.2f ms, p99 %.2f ms, max %.2f ms, "
        "lasted %.3f s\n",
        width, height, displayMs.size(), Quantile(displayMs, 0.5), Quantile(displayMs, 0.99),
        Quantile(displayMs, 1.0), displaySeconds);
    std::printf(
        "window %dx%d: demo removals %zu, spacing median %.3f s, min %.3f s, max %.3f s; "
        "first %.3f s after the opening hole\n",
        width, height, removalTimes.size(), Quantile(gaps, 0.5), Quantile(gaps, 0),
        Quantile(gaps, 1), removalTimes.empty() ? 0.0 : removalTimes.front() - openingHole);
    // Linux gives ru_maxrss in kilobytes, hence a single division by 1024.
    std::printf("window %dx%d: peak memory %.1f MB\n", width, height,
                static_cast<double>(u.ru_maxrss) / 1024);
    // The host was built on the platform's renderer, audio and system, so it goes first. The
    // folder is removed last, when no part of the game is left to write to it.
    host.reset();
    platform.reset();
    std::error_code ec;
    fs::remove_all(options.dataDir, ec);
    return 0;
}
