// SPDX-License-Identifier: Apache-2.0
#pragma once

// Whole games won by the rules themselves, for the tests, the fuzzer's seeds
// and the benchmark: the deal drawn from a seed, every kind taken off with
// its current tile last, each step `stepMs` after the one before.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>

#include "rules/move_record.h"
#include "rules/zhongzi.h"

namespace pellumo::testing {

inline common::Deal ShuffledDeal(uint64_t seed) {
    common::Deal deal{};
    std::iota(deal.begin(), deal.end(), 0);
    std::mt19937_64 random(seed);
    std::shuffle(deal.begin(), deal.end(), random);
    return deal;
}

struct WonGame {
    rules::MoveRecord record;
    int64_t score = 0;  // the steps' times added up
};

inline WonGame WinDeal(const common::Deal& deal, uint64_t seed, int32_t stepMs) {
    using namespace rules;
    engine::Random random(seed);
    WonGame game;
    game.record.deal = deal;
    auto timed = [&](StepKind kind, int cell) {
        game.record.steps.push_back({kind, cell, stepMs});
        game.score += stepMs;
    };
    Transition t = OpenHole(DealtState(deal), PatternCells(SetZhongZiInfoFixed12x12()), random);
    PlayState s = std::move(t.state);
    if (s.current >= 0) game.record.steps.push_back({StepKind::Draw, s.tiles[s.current].cell, 0});
    while (s.current >= 0) {
        // Another tile of the current kind when one is left, else the current tile.
        int tile = s.current;
        for (size_t k = 0; k < s.tiles.size(); ++k)
            if (static_cast<int>(k) != s.current && s.tiles[k].live && s.tiles[k].cell > 0 &&
                s.SameKind(static_cast<int>(k), s.current)) {
                tile = static_cast<int>(k);
                break;
            }
        const int before = s.current;
        timed(StepKind::Remove, s.tiles[tile].cell);
        t = Tap(std::move(s), tile, false, random);
        s = std::move(t.state);
        if (s.current != before && s.current >= 0)
            game.record.steps.push_back({StepKind::Draw, s.tiles[s.current].cell, 0});
    }
    return game;
}

}  // namespace pellumo::testing
