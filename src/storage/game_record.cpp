// SPDX-License-Identifier: Apache-2.0
#include "storage/game_record.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace pellumo {
namespace {

// Writes a game in play as TAB-ended values and reads it back. A record is 25 header pieces, the
// step rows, the dealt row and the tile states; FormatGameRecord and ParseGameRecord must keep to
// this same order, as a value is known only by its position. The parser draws its pieces from one
// PieceReader, which also supplies the piece numbers for messages, and it checks values one at a
// time. IsPlayableGame comes after it and checks that the rows fit together as a game.
constexpr char kTab = '\t';

void AppendInt(std::string& out, int value) {
    // The longest int, -2147483648, takes 11 characters, so the conversion always fits and its
    // error code is not looked at.
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    out.push_back(kTab);
}

void AppendRow(std::string& out, const TileRow& row) {
    for (int value : row) AppendInt(out, value);
}

// Walks the record piece by piece, so a huge damaged text is never split up front.
class PieceReader {
  public:
    // Keeps only a view, so the text must outlive the reader and the pieces it gives out.
    explicit PieceReader(std::string_view text) : text_(text) {}

    // The next piece, or nullopt once the text has no more pieces.
    std::optional<std::string_view> Next() {
        // A text that ends in a TAB has one last empty piece: "1\t2\t" gives "1", "2", "" and then
        // nullopt.
        if (done_) return std::nullopt;
        std::size_t tab = text_.find(kTab, pos_);
        std::string_view piece;
        if (tab == std::string_view::npos) {
            piece = text_.substr(pos_);
            done_ = true;
        } else {
            piece = text_.substr(pos_, tab - pos_);
            pos_ = tab + 1;
        }
        ++index_;
        return piece;
    }
    // Counted from 0, and -1 before the first Next(). A call that finds no piece does not raise
    // it, so index() + 1 is then the number of pieces read.
    int index() const { return index_ - 1; }  // of the piece Next() returned last

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int index_ = 0;
    bool done_ = false;
};

std::optional<int> ParseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole piece has to be the number: "12x", " 12", "+5" and values too large for an int all
    // fail.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Shown(std::string_view piece) {
    constexpr std::size_t kMax = 24;
    std::string shown = "\"";
    shown += piece.substr(0, kMax);
    if (piece.size() > kMax) shown += "...";
    shown += "\"";
    return shown;
}

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// Reads one integer piece into *value; a short record or a non-integer fails.
bool ReadInt(PieceReader& reader, int* value, int needed, std::string* why) {
    std::optional<std::string_view> piece = reader.Next();
    if (!piece)
        return Fail(why, "record ends after " + std::to_string(reader.index() + 1) +
                             " pieces, needs " + std::to_string(needed));
    std::optional<int> parsed = ParseInt(*piece);
    if (!parsed)
        return Fail(why, "piece " + std::to_string(reader.index()) +
                             " is not an integer: " + Shown(*piece));
    *value = *parsed;
    return true;
}

bool ReadDecimal(PieceReader& reader, double* value, int needed, std::string* why) {
    std::optional<std::string_view> piece = reader.Next();
    if (!piece)
        return Fail(why, "record ends after " + std::to_string(reader.index() + 1) +
                             " pieces, needs " + std::to_string(needed));
    std::optional<double> parsed = ParseRecordDecimal(*piece);
    if (!parsed)
        return Fail(why, "piece " + std::to_string(reader.index()) +
                             " is not a decimal number: " + Shown(*piece));
    *value = *parsed;
    return true;
}

// Cells run from 1 to 144; anything at or below 0 marks a tile off the board.
// The lower bound is ours: the writer only ever stores -|cell|, and a bound keeps
// -|v| from overflowing in the controller.
bool InCellRange(int value) {
    return value >= -kRecordTiles && value <= kRecordTiles;
}

bool ReadRow(PieceReader& reader, TileRow* row, int needed, const char* what, std::string* why) {
    for (int& value : *row) {
        if (!ReadInt(reader, &value, needed, why)) return false;
        if (!InCellRange(value))
            return Fail(why, std::string(what) + " at piece " + std::to_string(reader.index()) +
                                 " is outside -144..144: " + std::to_string(value));
    }
    return true;
}

}  // namespace

std::string FormatRecordDecimal(double value) {
    char buffer[64];
    // Without a format argument to_chars picks the shorter of plain and exponent notation, so 0.5
    // gives "0.5" and 1e22 gives "1e+22". The parser has to accept both.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseRecordDecimal(std::string_view text) {
    // Long enough for any double written in full positional notation.
    constexpr std::size_t kMaxLength = 400;
    if (text.empty() || text.size() > kMaxLength) return std::nullopt;
    // A copy, because from_chars knows only '.' and the view cannot be changed; the length test
    // above keeps the text within it.
    char buffer[kMaxLength];
    int separators = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool digit = c >= '0' && c <= '9';
        if (c == ',' || c == '.') {
            ++separators;
            c = '.';
        } else if (!digit && c != '-' && c != '+' && c != 'e' && c != 'E') {
            // Keeps out "inf", "nan", hexadecimal and spaces, which from_chars would
            // partly accept.
            return std::nullopt;
        }
        buffer[i] = c;
    }
    // With two separators it is unclear which one is the decimal point, so "1.234,5" is refused
    // rather than guessed at.
    if (separators > 1) return std::nullopt;
    double value = 0.0;
    auto result = std::from_chars(buffer, buffer + text.size(), value);
    // The filter above checks characters, not their order. from_chars refuses a leading '+' and
    // stops early in "1-2", and the end test catches the second case.
    if (result.ec != std::errc() || result.ptr != buffer + text.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string FormatGameRecord(const GameRecord& record) {
    const int steps = static_cast<int>(record.steps.size());
    std::string out;
    // Five characters cover the longest cell value with its TAB, as in "-144\t". With 10 steps
    // that is 25 + 12 * 144 = 1753 values, or 8765 bytes.
    out.reserve(static_cast<std::size_t>(GameRecordValueCount(steps)) * 5);
    AppendInt(out, 0);
    AppendInt(out, record.gameStage);
    out += FormatRecordDecimal(record.puzzleStartTime);
    out.push_back(kTab);
    out += "0";  // piece 3, a decimal number that is never read
    out.push_back(kTab);
    // Zeros hold the places of pieces that the parser reads as integers but does not use. Leaving
    // one out would shift each value after it.
    for (int piece = 4; piece <= 6; ++piece) AppendInt(out, 0);
    AppendInt(out, record.coinsTotal);
    AppendInt(out, record.remainingNotice);
    AppendInt(out, record.hintOne);
    AppendInt(out, record.hints);
    for (int piece = 11; piece <= 14; ++piece) AppendInt(out, 0);
    AppendInt(out, record.currentTile);
    for (int piece = 16; piece <= 22; ++piece) AppendInt(out, 0);
    AppendInt(out, record.groupIndex);
    // The last header piece, since the parser must know the number of rows before it reaches the
    // first one.
    AppendInt(out, steps);
    for (const TileRow& row : record.steps) AppendRow(out, row);
    AppendRow(out, record.dealt);
    AppendRow(out, record.tileStates);
    return out;
}

std::optional<GameRecord> ParseGameRecord(std::string_view text, int maxSteps, std::string* why) {
    if (text.empty()) {
        Fail(why, "empty record");
        return std::nullopt;
    }
    PieceReader reader(text);
    GameRecord record;
    int header[kRecordHeaderPieces] = {};
    double ignoredDecimal = 0.0;
    const int headerNeeded = kRecordHeaderPieces;
    for (int piece = 0; piece < kRecordHeaderPieces; ++piece) {
        // Pieces 2 and 3 may hold a fraction, which ReadInt would refuse. Their slots in header
        // stay 0 and are not used.
        bool ok = piece == 2   ? ReadDecimal(reader, &record.puzzleStartTime, headerNeeded, why)
                  : piece == 3 ? ReadDecimal(reader, &ignoredDecimal, headerNeeded, why)
                               : ReadInt(reader, &header[piece], headerNeeded, why);
        if (!ok) return std::nullopt;
    }

    const int steps = header[24];
    // Checked before the count is used, so a damaged number can neither overflow the value count
    // nor make the resize below ask for a huge table.
    if (steps < 0 || steps > maxSteps) {
        Fail(why,
             "step count " + std::to_string(steps) + " is outside 0.." + std::to_string(maxSteps));
        return std::nullopt;
    }
    const int needed = GameRecordValueCount(steps);

    record.gameStage = header[1];
    record.coinsTotal = header[7];
    record.remainingNotice = header[8];
    record.hintOne = header[9];
    record.hints = header[10];
    record.currentTile = header[15];
    record.groupIndex = header[23];
    // -1 stands for no current tile and parses well; only IsPlayableGame turns it down.
    if (record.currentTile < -1 || record.currentTile >= kRecordTiles) {
        Fail(why, "current tile " + std::to_string(record.currentTile) +
                      " is neither -1 nor a natural index");
        return std::nullopt;
    }

    record.steps.resize(static_cast<std::size_t>(steps));
    for (TileRow& row : record.steps)
        if (!ReadRow(reader, &row, needed, "step table entry", why)) return std::nullopt;

    std::array<bool, kRecordTiles> seen{};
    for (int& value : record.dealt) {
        if (!ReadInt(reader, &value, needed, why)) return std::nullopt;
        // The range test comes first because the value then indexes seen. 144 values, all within
        // 0..143 and none repeated, leave no tile out, so no further check for missing ones is
        // needed.
        if (value < 0 || value >= kRecordTiles || seen[static_cast<std::size_t>(value)]) {
            Fail(why, "dealt layout is not a permutation of 0..143 (piece " +
                          std::to_string(reader.index()) + " is " + std::to_string(value) + ")");
            return std::nullopt;
        }
        seen[static_cast<std::size_t>(value)] = true;
    }

    if (!ReadRow(reader, &record.tileStates, needed, "tile state", why)) return std::nullopt;
    // Whatever follows the last value (normally the one empty piece after the final
    // TAB) is not read.
    return record;
}

}  // namespace pellumo

namespace pellumo {
namespace {

// The natural indices of the live tiles (cell 1 or more), or nullopt when two share a cell.
std::optional<std::array<bool, kRecordTiles>> LiveTiles(const TileRow& row, int* count) {
    std::array<bool, kRecordTiles> live{};
    // Indexed by cell, which runs from 1 to 144, so it is one longer and slot 0 stays unused.
    std::array<bool, kRecordTiles + 1> taken{};
    *count = 0;
    for (int j = 0; j < kRecordTiles; ++j) {
        const int cell = row[static_cast<std::size_t>(j)];
        if (cell < 1) continue;
        // A cell above 144 gets the same answer as a shared one, and is tested first to keep the
        // index inside taken. After nullopt the count is only partial and means nothing.
        if (cell > kRecordTiles || taken[static_cast<std::size_t>(cell)]) return std::nullopt;
        taken[static_cast<std::size_t>(cell)] = true;
        live[static_cast<std::size_t>(j)] = true;
        ++*count;
    }
    return live;
}

}  // namespace

bool IsPlayableGame(const GameRecord& record, std::string* why) {
    int liveNow = 0;
    const auto now = LiveTiles(record.tileStates, &liveNow);
    if (!now) return Fail(why, "two live tiles on one cell");
    if (liveNow == 0) return Fail(why, "no live tile: the game is over");
    // Only the lower bound is tested here; that the index is below 144 is a precondition, which
    // ParseGameRecord ensures.
    if (record.currentTile < 0 || !(*now)[static_cast<std::size_t>(record.currentTile)])
        return Fail(why, "no live current tile");
    // Row k holds the cells just before step k + 1; the states come after the last step.
    for (std::size_t k = 0; k < record.steps.size(); ++k) {
        int liveBefore = 0;
        const auto before = LiveTiles(record.steps[k], &liveBefore);
        if (!before) return Fail(why, "step " + std::to_string(k + 1) + ": two tiles on one cell");
        // With 3 steps the pairs are row 0 and row 1, row 1 and row 2, then row 2 and the tile
        // states. With no steps there is nothing to compare.
        const TileRow& next = k + 1 < record.steps.size() ? record.steps[k + 1] : record.tileStates;
        int liveAfter = 0;
        const auto after = LiveTiles(next, &liveAfter);
        bool keptOrGone = after && liveAfter + 1 == liveBefore;
        // The count alone is not enough: going from tiles 1, 2, 3 to tiles 1, 4 also leaves one
        // fewer, yet 4 came back. One fewer, with each remaining tile live before, means exactly
        // one went. Cells are not compared, so a tile may change its cell between rows.
        for (int j = 0; keptOrGone && j < kRecordTiles; ++j)
            keptOrGone =
                !(*after)[static_cast<std::size_t>(j)] || (*before)[static_cast<std::size_t>(j)];
        if (!keptOrGone)
            return Fail(why, "step " + std::to_string(k + 1) +
                                 " does not take exactly one tile off the board");
    }
    return true;
}

}  // namespace pellumo
