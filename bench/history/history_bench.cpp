// SPDX-License-Identifier: Apache-2.0
// The statistics screen opened over a history of 10,000 games, drawn by the
// headless software renderer at 1080x1920: from the tap to the first frame
// drawn with the screen on it (the history read from its file, the figures
// worked out, the frame laid out and drawn), median, p99 and max of 40
// openings; the figures alone for each period; a frame while the screen is
// dragged; and the memory 10,000 games take, counted and as the allocator
// sees it. Prints figures; decides nothing.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/driver.h"
#include "session/mydeze.h"
#include "storage/game_history.h"
#include "storage/history_statistics.h"
#include "support/headless_game.h"
#include "ui/statistics_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double At(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1,
                      static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

void Print(const char* what, const std::vector<double>& v) {
    std::printf("  %-34s n %4zu  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what, v.size(),
                At(v, 0.5), At(v, 0.99), At(v, 1.0));
}

// What the entries hold: the vector's slots and each id's own allocation
// (one past the short-string buffer).
size_t CountedBytes(const std::vector<pellumo::GameHistoryEntry>& entries) {
    size_t bytes = entries.capacity() * sizeof(pellumo::GameHistoryEntry);
    for (const auto& e : entries)
        if (e.id.capacity() > 15) bytes += e.id.capacity() + 1;
    return bytes;
}

}  // namespace

int main(int, char** argv) {
    constexpr int kGames = 10000;
    auto game = pellumo::bench::StartHeadlessGame("history_bench", argv[0], 1080, 1920, 320);
    if (!game) return 1;
    pellumo::Driver& driver = *game->driver;
    auto& platform = *game->platform;
    auto& engine = driver.engine();
    driver.Execute("wait 6");
    driver.Execute("history fill " + std::to_string(kGames) + " 7");
    pellumo::MyDeze* g = driver.game();
    if (!g || g->history().entries().size() != kGames) {
        std::fprintf(stderr, "history_bench: the history holds %zu games, not %d\n",
                     g ? g->history().entries().size() : 0, kGames);
        return 1;
    }
    // The ids the game makes are 32 characters long; the filled ones are
    // shorter, so the memory is counted over a history of real ids too.
    std::printf("statistics screen, headless software renderer 1080x1920, %d games\n", kGames);

    std::vector<double> open, firstFrame;
    for (int i = 0; i < 40; ++i) {
        const auto t = Clock::now();
        g->onClickStatistics();
        pellumo::StatisticsSceneController* scene = nullptr;
        for (int f = 0; f < 4 && !(scene && scene->started); ++f) {
            platform.Frame(engine);
            scene = engine.Find<pellumo::StatisticsSceneController>();
        }
        const auto u = Clock::now();
        platform.renderer().DrawFrame(engine);
        const auto v = Clock::now();
        if (!scene || !scene->started || scene->Statistics().figures.played != kGames) {
            std::fprintf(stderr, "history_bench: the statistics screen did not open\n");
            return 1;
        }
        open.push_back(Ms(v - t));
        firstFrame.push_back(Ms(v - u));
        scene->OnClickBack();
        platform.Frame(engine);
        platform.Frame(engine);
        platform.renderer().DrawFrame(engine);
    }
    Print("tap to first frame drawn", open);
    Print("  of which the drawing", firstFrame);
    std::vector<double> work;
    for (size_t i = 0; i < open.size(); ++i) work.push_back(open[i] - firstFrame[i]);
    Print("  of which the game's frames", work);

    // For comparison: the option scene (a short card) and the score scene (a
    // card as tall), over the same board, opened the same way.
    std::vector<double> option;
    for (int i = 0; i < 20; ++i) {
        const auto t = Clock::now();
        g->menus().onClickOption();
        platform.Frame(engine);
        platform.Frame(engine);
        platform.renderer().DrawFrame(engine);
        option.push_back(Ms(Clock::now() - t));
        driver.Execute("back");
        platform.renderer().DrawFrame(engine);
    }
    Print("the option scene, the same way", option);
    std::vector<double> score;
    for (int i = 0; i < 20; ++i) {
        const auto t = Clock::now();
        g->menus().onClickScore(0);
        platform.Frame(engine);
        platform.Frame(engine);
        platform.renderer().DrawFrame(engine);
        score.push_back(Ms(Clock::now() - t));
        driver.Execute("back");
        platform.renderer().DrawFrame(engine);
    }
    Print("the score scene, the same way", score);

    std::vector<double> figures[3];
    for (int i = 0; i < 60; ++i) {
        for (int p = 0; p < 3; ++p) {
            const auto t = Clock::now();
            const auto stats = pellumo::ComputeStatistics(
                g->history().entries(), static_cast<pellumo::HistoryPeriod>(p),
                static_cast<std::int64_t>(engine.WallTime()));
            figures[p].push_back(Ms(Clock::now() - t));
            if (stats.figures.played < 0) return 1;
        }
    }
    Print("figures, all games", figures[0]);
    Print("figures, this month", figures[1]);
    Print("figures, this week", figures[2]);

    // Dragging the open screen: every frame scrolls and is drawn.
    g->onClickStatistics();
    for (int f = 0; f < 3; ++f) platform.Frame(engine);
    std::vector<double> drag;
    auto& input = engine.input;
    for (int stroke = 0; stroke < 20; ++stroke) {
        const bool down = stroke % 2 == 0;
        float y = down ? 1500.f : 500.f;
        input.Press(540, y);
        for (int step = 0; step < 12; ++step) {
            y += down ? -60.f : 60.f;
            input.Move(540, y);
            const auto t = Clock::now();
            platform.Frame(engine);
            platform.renderer().DrawFrame(engine);
            drag.push_back(Ms(Clock::now() - t));
        }
        input.Release(540, y);
        platform.Frame(engine);
    }
    Print("a frame while dragged", drag);

    // Memory: 10,000 games with ids as the game makes them, read from a file.
    std::vector<pellumo::GameHistoryEntry> real = g->history().entries();
    for (auto& e : real) e.id = pellumo::NewGameId();
    const std::string bytes = pellumo::EncodeGameHistoryFile(real);
    real.clear();
    real.shrink_to_fit();
    const size_t before = mallinfo2().uordblks;
    std::string why;
    auto decoded = pellumo::DecodeGameHistoryFile(bytes, &why);
    const size_t after = mallinfo2().uordblks;
    if (!decoded) {
        std::fprintf(stderr, "history_bench: %s\n", why.c_str());
        return 1;
    }
    std::printf(
        "  memory of %d games (32-character ids): counted %.2f MiB, allocated %.2f MiB; "
        "file %.2f MiB\n",
        kGames, static_cast<double>(CountedBytes(*decoded)) / (1 << 20),
        static_cast<double>(after - before) / (1 << 20),
        static_cast<double>(bytes.size()) / (1 << 20));
    return 0;
}
