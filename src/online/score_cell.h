// SPDX-License-Identifier: Apache-2.0
// What one row of the score scene's tables shows (`VisibleCounterCell.SetRowNumber`),
// as a value: the scene draws it, the tests read it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/high_scores.h"

namespace pellumo::online {

struct CellColour {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const CellColour&) const = default;
};
inline constexpr CellColour kCellWhite{1, 1, 1, 1};
// The player's own row, in the rims' gold, which reads on the dark felt.
inline constexpr CellColour kCellOwn{0.851f, 0.702f, 0.337f, 1};

struct CellContent {
    bool labelsShown = true;  // false on the next-page row
    bool buttonShown = false;
    std::string row, name, score;
    CellColour colour = kCellWhite;
    bool own = false;       // the player's own row, in gold with the "You" mark
    bool verified = false;  // a time the score centre replayed from its moves
    std::string player;     // the row's player as the server names them
    std::string caption;    // the next-page button's
    int fontSize = 32;
};

// What a row depends on: the kind shown (K), the rows (the device's own
// records for K = 0, the loaded server rows otherwise), whether the player
// has a row below the loaded ones (E), the player's rank, score and name,
// the table's total, and the texts of the current language.
struct CellSource {
    int kind = 0;
    const std::vector<HighScoreRecord>* records = nullptr;
    const std::vector<std::string>* rows = nullptr;
    bool extraRow = false;
    int32_t myRank = 0;
    int32_t myScore = 0;
    std::string userName;
    int32_t total = 0;
    std::function<std::string(const std::string&)> localize;
    std::function<std::string(int32_t)> timeScore;
};

// "07", "10", "125": at least two digits.
std::string TwoDigits(int32_t n);

// The score column: a time for kinds 0 and 1, a count of won games for 2.
std::string ScoreText(int kind, int32_t score, const CellSource& source);

// The number of rows of a server table: the loaded ones, the player's own
// below them when ranked further down, and the next-page row.
int ServerRowCount(size_t loaded, bool extraRow);

CellContent SetRowNumber(const CellSource& source, int r);

}  // namespace pellumo::online
