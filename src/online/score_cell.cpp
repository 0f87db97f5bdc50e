// SPDX-License-Identifier: Apache-2.0
#include "online/score_cell.h"

#include <algorithm>
#include <cstdio>

#include "common/server_text.h"
#include "online/score_protocol.h"

namespace pellumo::online {
namespace {

// A name column holds 24 characters; a name of the server is at most 64
// bytes, one of more than 256 is nonsense.
constexpr size_t kNameChars = 24;
constexpr size_t kNameBytes = 256;

// Without a localizer the key itself is shown.
std::string L(const CellSource& s, const char* key) {
    return s.localize ? s.localize(key) : std::string(key);
}

void MarkOwn(CellContent& c, const CellSource& s) {
    c.own = true;
    c.colour = kCellOwn;
    c.name += " * (" + L(s, "You") + ")";
}

}  // namespace

std::string TwoDigits(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(n));
    return buf;
}

// A count is printed as a plain number, and so is a time when the source brings no formatter.
std::string ScoreText(int kind, int32_t score, const CellSource& source) {
    if (kind == _MyScoreCenterCompletion || !source.timeScore) return std::to_string(score);
    return source.timeScore(score);
}

int ServerRowCount(size_t loaded, bool extraRow) {
    return static_cast<int>(loaded) + (extraRow ? 1 : 0) + 1;
}

CellContent SetRowNumber(const CellSource& s, int r) {
    CellContent c;
    const int k = s.kind;
    // A missing list counts as empty, so its pointer is never followed below.
    const size_t n =
        k == _LocalUserScore ? (s.records ? s.records->size() : 0) : (s.rows ? s.rows->size() : 0);
    if (r >= 0 && static_cast<size_t>(r) < n) {
        if (k == _LocalUserScore) {
            const HighScoreRecord& record = (*s.records)[r];
            c.row = TwoDigits(r + 1);
            // On the device's own table the name column carries the time and the score column the
            // date.
            c.name = ScoreText(k, record.totalScore, s);
            c.score = record.dateRecorded;
            return c;
        }
        const auto fields = SplitView((*s.rows)[r], '\t');
        // A row too short to read keeps whatever the cell showed; a fresh
        // cell shows nothing.
        if (fields.size() < 5) return c;
        const auto score = ParseInt32(fields[2]);
        // The fifth field is not shown, but a row where it is no number is refused as a whole.
        if (!score || *score < 0 || !ParseInt32(fields[4])) return c;
        c.row = TwoDigits(r + 1);
        // The server's text, cut to what the name column holds.
        c.name = common::NameForPlace(fields[1], kNameBytes, kNameChars);
        c.score = ScoreText(k, *score, s);
        c.verified = fields.size() >= 6 && fields[5] == "1";
        c.player = std::string(fields[1]);
        // Rank and name must both match. The name is compared as the server sent it, not as cut
        // for the column.
        if (s.myRank == r + 1 && fields[1] == s.userName) MarkOwn(c, s);
        return c;
    }
    if (s.extraRow && static_cast<size_t>(r) == n && k != _LocalUserScore) {
        // This row shows the player's real rank, not its position in the table.
        c.row = TwoDigits(s.myRank);
        c.name = s.userName;
        c.score = ScoreText(k, s.myScore, s);
        MarkOwn(c, s);
        return c;
    }
    const size_t last = n + (s.extraRow ? 1 : 0);
    if (k != _LocalUserScore && static_cast<size_t>(r) == last) {
        c.labelsShown = false;
        c.buttonShown = true;
        const int32_t t = s.total;
        // The row index equals the number of rows above. With 20 rows loaded, no extra row and a
        // total of 57, the caption offers the next 10 of 37; at 57 loaded, just the total is left.
        // The subtraction is done in 64 bits so that it can't overflow.
        const int32_t left = std::min<int64_t>(int64_t{t} - r, 10);
        const std::string total = L(s, "Total") + " " + std::to_string(t);
        c.caption = left < 1 ? total : L(s, "Next") + " " + std::to_string(left) + " / " + total;
        return c;
    }
    // Rows past the end of the data, and those of an empty local table, are numbered and filled
    // with dashes.
    c.row = TwoDigits(r + 1);
    c.name = "-";
    c.score = "-";
    return c;
}

}  // namespace pellumo::online
