#include "board/board_math.h"

#include <charconv>

#include "board/app.h"

namespace pellumo::board {

std::string GetQiziPng(int iColor, int iOrder, int iSub) {
    int row = iColor, column = iOrder;
    if (iColor == 4 && iOrder >= 8) {
        row = 5;
        column = iSub + 4 * iOrder - 32;
    }
    if (row < 1 || row > 5 || column < 1 || column > 9) return "";
    return App::arrayMahjongName[row - 1][column - 1];
}

engine::Color FaceColor(int index) {
    static constexpr engine::Color colors[8] = {
        {1, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {1, 0.92156863f, 0.015686275f, 1},
        {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1},
    };
    return colors[((index % 8) + 8) % 8];
}

std::optional<std::array<int, TNUM>> ParseLayoutText(std::string_view text) {
    std::array<int, TNUM> out{};
    std::array<bool, TNUM> seen{};
    size_t start = 0;
    for (int i = 0; i < TNUM; ++i) {
        size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos && i < TNUM - 1) return std::nullopt;
        std::string_view piece =
            text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        int v = -1;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        if (ec != std::errc() || end != piece.data() + piece.size() || piece.empty() || v < 0 ||
            v >= TNUM || seen[v])
            return std::nullopt;
        seen[v] = true;
        out[i] = v;
        start = tab == std::string_view::npos ? text.size() : tab + 1;
    }
    return out;
}

}  // namespace pellumo::board
