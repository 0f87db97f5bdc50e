// SPDX-License-Identifier: Apache-2.0
// The score scene with 1,000 rows of the best-time table loaded, ten a page
// as the server sends them, drawn by the headless software renderer at
// 540x960 while a finger drags the list down and up and the wheel turns:
// median and p99 frame time (the game's frame and its drawing), the same
// dragging over a game in play, and the resident memory after loading the
// same 100 pages again and again.
// Prints figures; decides nothing. The game's log (every page it loads)
// goes to standard error only with --log.
//   score_bench [--log]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "engine/log.h"
#include "online/my_score_center.h"
#include "online/score_scene.h"
#include "support/headless_game.h"

namespace {

using Clock = std::chrono::steady_clock;
// The number of rows the local server offers. loadAll counts its pages as kRows / 10, so this has
// to stay a multiple of ten: 1005 would still give 100 pages, and the check on the loaded rows
// would then fail.
constexpr int kRows = 1000;

long ResidentKib() {
    std::ifstream in("/proc/self/status");
    // The six characters skipped are "VmRSS:" itself; stol passes over the blanks after it and
    // stops at the unit. With no such line the result is 0.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Takes the sample nearest to quantile q, on a sorted copy, so the caller's frames keep their
// order. For 3840 frames and q 0.99 the index is 0.99 * 3839 + 0.5, cut to 3801; q 1.0 gives the
// largest. The vector must not be empty, as size() - 1 would wrap round.
double At(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1,
                      static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

// Pages of a table of kRows entries, in the server's format.
std::string PageFrom(int from) {
    // Index 990 gives the last ten rows; 1000 or beyond gives none, and the page is then "rows 0"
    // with the closing lines alone.
    const int n = std::max(0, std::min(10, kRows - from));
    std::string body = "rows\t" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
        const int rank = from + i + 1;
        // Rows are parted by a carriage return, not a newline, so all the rows of a page stay on
        // the one line that follows the count.
        if (i > 0) body += '\r';
        // The time grows with the rank, which keeps the table in ascending order. Rank 500 gets
        // 60000 + 500 * 37 = 78500, the very score the closing lines give for rank 500; change one
        // and the other has to follow.
        body += std::to_string(rank) + "\tplayer " + std::to_string(rank) + "\t" +
                std::to_string(60000 + rank * 37) + "\t2026-12-01 10:00:00\t1764583200";
    }
    return body + "\nrank\t500\nscore\t78500\ntotal\t" + std::to_string(kRows) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--log") != 0)
        pellumo::engine::SetLogSink([](pellumo::engine::LogLevel, std::string_view) {});
    httplib::Server server;
    // The page starts at the zero-based fromindex of the query; without that parameter atoi reads
    // an empty text as 0, the first page.
    server.Get("/vanta_score_php/uGetTopScores.php",
               [](const httplib::Request& req, httplib::Response& res) {
                   res.set_content(PageFrom(std::atoi(req.get_param_value("fromindex").c_str())),
                                   "text/plain");
               });
    // Handlers are tried in the order they were added, so this catch-all has to come after the
    // score table's own, or it would answer for it too.
    server.Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("_kolt_succeeded_0", "text/plain");
    });
    // Binding comes before the thread starts, so the port is known when the game's options are
    // filled in. listen_after_bind then blocks its thread until stop() is called.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // A wrong row count sets this to 1 but doesn't end the run: the figures are still printed and
    // the exit code tells of it.
    int status = 0;
    {
        // The game lives in this inner block so that it is destroyed before the server stops;
        // until then its requests still find someone to answer.
        auto game = pellumo::bench::StartHeadlessGame(
            "score_bench", argv[0], 540, 960, 160, [&](pellumo::GameOptions& o) {
                o.serverUrl = "http://127.0.0.1:" + std::to_string(port);
            });
        if (!game) {
            // Leaving with the thread still joinable would end the process through std::terminate,
            // so this early return needs the same stop and join as the end of main.
            server.stop();
            thread.join();
            return 1;
        }
        pellumo::Driver& driver = *game->driver;
        auto& platform = *game->platform;
        driver.context().preferences()->SetString("username", "bench player");
        auto run = [&](const std::string& line) { driver.Execute(line); };
        run("scene Score");
        run("wait 0.5");
        // Goes to kind 2 and back to kind 1, whose first page comes with the pick; 99 presses on
        // the last row then bring the other pages. Each press is settled before the next, because
        // RowCount() has to include the new rows for the index to point at the new last one.
        auto loadAll = [&] {
            run("pick kind 2");
            run("settle");
            run("pick kind 1");
            run("settle");
            // Looked up on each call, since the scene is left and opened again between calls. If
            // there is none, no page is turned and the count of loaded rows shows it.
            auto* scene = driver.engine().Find<pellumo::online::ScoreSceneController>();
            for (int page = 1; page < kRows / 10 && scene; ++page) {
                scene->PressRow(scene->RowCount() - 1);
                run("settle");
            }
        };
        loadAll();
        const auto* centre = driver.context().scoreCenter;
        const int loaded = centre ? centre->GetTotalLoadedScoreCount(1) : 0;
        std::printf("score scene, headless software renderer 540x960, %d rows loaded\n", loaded);
        if (loaded != kRows) {
            std::fprintf(stderr, "score_bench: %d rows loaded, not %d\n", loaded, kRows);
            status = 1;
        }

        std::vector<double> drag, wheel, logic, drawing;
        const pellumo::online::ScoreSceneController* scene =
            driver.engine().Find<pellumo::online::ScoreSceneController>();
        float deepest = 0;
        // Times one frame into the list given. Only the drag over the still board is split into
        // logic and drawing, told apart by the list's address, so wheel and in-play frames don't
        // mix into those two figures.
        auto frame = [&](std::vector<double>* into) {
            const auto t = Clock::now();
            platform.Frame(driver.engine());
            const auto u = Clock::now();
            platform.renderer().DrawFrame(driver.engine());
            into->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
            if (into == &drag) {
                logic.push_back(std::chrono::duration<double, std::milli>(u - t).count());
                drawing.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - u).count());
            }
            if (scene) deepest = std::max(deepest, scene->ScrollY());
        };
        auto& input = driver.engine().input;
        // A finger drags the list a screen at a time, down to the end and back.
        auto sweeps = [&](int count, std::vector<double>* into) {
            // Even sweeps move the finger up from 700 to 200 and so scroll towards the end; odd
            // ones go back. A stroke is 12 frames: the press, ten moves of 50 px and the release.
            // Eight sweeps of 40 strokes thus give 3840 frames, and an even count ends with a
            // sweep back.
            for (int sweep = 0; sweep < count; ++sweep) {
                const bool down = sweep % 2 == 0;
                for (int stroke = 0; stroke < 40; ++stroke) {
                    float y = down ? 700.f : 200.f;
                    input.Press(270, y);
                    frame(into);
                    for (int step = 0; step < 10; ++step) {
                        y += down ? -50.f : 50.f;
                        input.Move(270, y);
                        frame(into);
                    }
                    input.Release(270, y);
                    frame(into);
                }
            }
        };
        sweeps(8, &drag);
        // Kept aside and set back to 0 so that the wheel's depth is its own and not the drag's.
        const float dragged = deepest;
        deepest = 0;
        for (int i = 0; i < 1200; ++i) {
            // Turns one way for 300 frames, then the other, twice over in 1200 frames.
            input.wheel = (i / 300) % 2 == 0 ? -3.f : 3.f;
            frame(&wheel);
        }
        std::printf("  drag   frames %5zu  median %6.3f ms  p99 %6.3f ms  max %6.3f ms\n",
                    drag.size(), At(drag, 0.5), At(drag, 0.99), At(drag, 1.0));
        std::printf(
            "    of which the game's frame: median %6.3f ms  p99 %6.3f ms; drawing: median %6.3f "
            "ms  p99 %6.3f ms\n",
            At(logic, 0.5), At(logic, 0.99), At(drawing, 0.5), At(drawing, 0.99));
        std::printf("  wheel  frames %5zu  median %6.3f ms  p99 %6.3f ms  max %6.3f ms\n",
                    wheel.size(), At(wheel, 0.5), At(wheel, 0.99), At(wheel, 1.0));
        std::printf("  deepest scroll: %.0f px by dragging, %.0f px by the wheel\n", dragged,
                    deepest);

        // The same over a game in play, whose board keeps moving under the card.
        run("back");
        run("button Start");
        run("wait 2");
        run("scene Score");
        run("wait 0.5");
        loadAll();
        // frame() reads this pointer through its capture, so it must name the reopened scene
        // before the next sweeps call ScrollY() on it.
        scene = driver.engine().Find<pellumo::online::ScoreSceneController>();
        std::vector<double> inPlay;
        sweeps(2, &inPlay);
        std::printf(
            "  drag over a game in play: frames %5zu  median %6.3f ms  p99 %6.3f ms  max %6.3f "
            "ms\n",
            inPlay.size(), At(inPlay, 0.5), At(inPlay, 0.99), At(inPlay, 1.0));

        std::printf("  resident memory with %d rows: %ld KiB\n", loaded, ResidentKib());
        // Each round loads the same pages, so growth from one line to the next is memory kept from
        // earlier loads. The row count beside it shows whether the rounds held the same table.
        for (int round = 1; round <= 5; ++round) {
            loadAll();
            std::printf("  after loading the same %d pages again (%d): %ld KiB, %d rows\n",
                        kRows / 10, round, ResidentKib(),
                        centre ? centre->GetTotalLoadedScoreCount(1) : 0);
        }
    }
    server.stop();
    thread.join();
    return status;
}
