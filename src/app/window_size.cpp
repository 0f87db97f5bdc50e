// SPDX-License-Identifier: Apache-2.0
#include "app/window_size.h"

#include <algorithm>
#include <string_view>

#include "common/atomic_file.h"
#include "common/command_line.h"

namespace pellumo {
namespace {

// Picks the size at which the game's window opens and keeps the last size between runs in a
// one-line text file. ChooseWindowSize takes a requested size first, then the remembered one, then
// FirstWindowFit, which turns to PhoneShapedFit when the display is not wider than it is high.
// ReadWindowSize accepts just what WriteWindowSize's format allows, so the two must change
// together.
constexpr const char* kFileName = "window-size";
// The title bar and frame the window manager adds around the window.
constexpr int kDecoration = 40;
// Smaller than this, nothing on the board can be told apart.
constexpr int kMinWidth = 200, kMinHeight = 200;
constexpr int kMaxSide = 8192;
constexpr std::string_view kMaximizedMark = " maximized";

// On failure `out` keeps its old value.
bool ParseSide(std::string_view text, int* out) {
    const auto value = common::ParseNumber<int>(text);
    if (value) *out = *value;
    return value.has_value();
}

}  // namespace

WindowSize PhoneShapedFit(int usableWidth, int usableHeight) {
    int h = std::max(kMinHeight, usableHeight - kDecoration);
    int w = h * 9 / 16;
    // Too narrow a display makes the width the limit: 400 by 1000 gives h = 960 and w = 540, which
    // becomes 400 by 711. Below 200 the width is not followed, as the result is raised to the
    // minimum anyway.
    if (w > usableWidth && usableWidth >= kMinWidth) {
        w = usableWidth;
        h = w * 16 / 9;
    }
    return {std::max(w, kMinWidth), std::max(h, kMinHeight)};
}

WindowSize FirstWindowFit(int usableWidth, int usableHeight) {
    if (usableWidth <= usableHeight) return PhoneShapedFit(usableWidth, usableHeight);
    int h = std::max(kMinHeight, usableHeight - kDecoration);
    int w = h * 16 / 9;
    // 1920 by 1080 gives 1848 by 1040 and skips this; 1280 by 1024 gives w = 1749, cut to 1280 by
    // 720.
    if (w > usableWidth) {
        w = usableWidth;
        h = w * 9 / 16;
    }
    return {std::max(w, kMinWidth), std::max(h, kMinHeight)};
}

WindowSize MinimumWindow(float dpi, WindowSize room,
                         const std::function<float(int width, int height)>& tileWidth) {
    const float target = kSmallestTileDp * dpi / 160.f;
    // Tiles only grow with the window, so the first size that reaches the
    // target is the smallest.
    int width = kMinWidth;
    while (width < room.width && tileWidth(width, width * 16 / 9) < target) ++width;
    // The height is searched on its own, with a 16 by 9 window, so the two results together need
    // not have either shape.
    int height = kMinHeight;
    while (height < room.height && tileWidth(height * 16 / 9, height) < target) ++height;
    return {width, height};
}

WindowSize ChooseWindowSize(int usableWidth, int usableHeight,
                            const std::optional<WindowSize>& requested,
                            const std::optional<WindowSize>& remembered) {
    if (requested) return *requested;
    // The upper bounds are raised to the minimum because std::clamp needs low <= high. A
    // remembered 1900 by 1200 on a 1366 by 768 display opens at 1366 by 728.
    if (remembered)
        return {std::clamp(remembered->width, kMinWidth, std::max(kMinWidth, usableWidth)),
                std::clamp(remembered->height, kMinHeight,
                           std::max(kMinHeight, usableHeight - kDecoration)),
                remembered->maximized};
    return FirstWindowFit(usableWidth, usableHeight);
}

std::optional<WindowSize> ReadWindowSize(const std::filesystem::path& dataDir) {
    // Through the reader that never blocks: a FIFO here would hold the window's opening.
    const auto text = common::ReadWholeFile(dataDir / kFileName, nullptr, nullptr, 64);
    if (!text) return std::nullopt;
    std::string line = text->substr(0, text->find('\n'));
    WindowSize s;
    // The mark has to come off before the sides are parsed, or it would stay attached to the
    // height.
    if (line.size() > kMaximizedMark.size() && line.ends_with(kMaximizedMark)) {
        s.maximized = true;
        line.resize(line.size() - kMaximizedMark.size());
    }
    const size_t x = line.find('x');
    // The npos test comes first, so x + 1 is at most the line's length and substr cannot throw.
    if (x == std::string::npos || !ParseSide(std::string_view(line).substr(0, x), &s.width) ||
        !ParseSide(std::string_view(line).substr(x + 1), &s.height) || s.width < kMinWidth ||
        s.height < kMinHeight || s.width > kMaxSide || s.height > kMaxSide)
        return std::nullopt;
    return s;
}

bool WriteWindowSize(const std::filesystem::path& dataDir, WindowSize size, std::string* error) {
    return common::WriteFileAtomic(
        dataDir / kFileName,
        std::to_string(size.width) + "x" + std::to_string(size.height) +
            (size.maximized ? std::string(kMaximizedMark) : std::string()) + "\n",
        error);
}

}  // namespace pellumo
