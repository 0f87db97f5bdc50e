// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pellumo {

struct WindowSize {
    int width = 0, height = 0;
    // Left maximised: `width` and `height` are then the size it is restored to.
    bool maximized = false;
    bool operator==(const WindowSize&) const = default;
};

// The largest window of a phone's shape (9 by 16) that fits an area of the
// display, with room left for the window's title bar.
WindowSize PhoneShapedFit(int usableWidth, int usableHeight);

// A first window in the display's own orientation: the phone shape on a
// portrait display, the largest 16 by 9 window on a landscape one.
WindowSize FirstWindowFit(int usableWidth, int usableHeight);

// The size to open the window at: the one asked for on the command line;
// else the one the player left it at (maximised or not), made to fit today's
// display; else the first-window fit.
WindowSize ChooseWindowSize(int usableWidth, int usableHeight,
                            const std::optional<WindowSize>& requested,
                            const std::optional<WindowSize>& remembered);

// The smallest window in which a tile is still a comfortable target, 44
// pixels across at 160 dpi (the touch target of 44 points, 7 mm), more at a
// denser screen: the width of the smallest phone-shaped (9 by 16) window
// and the height of the smallest 16 by 9 one in which `tileWidth(w, h)`
// reaches 44 x dpi / 160, each no larger than `room` (the first window's
// fit: a display too small for it gets its whole room).
inline constexpr float kSmallestTileDp = 44.f;
WindowSize MinimumWindow(float dpi, WindowSize room,
                         const std::function<float(int width, int height)>& tileWidth);

// "window-size" in the data folder: one line, WIDTHxHEIGHT, followed by
// " maximized" when it was left so. A missing or damaged file is no
// remembered size.
std::optional<WindowSize> ReadWindowSize(const std::filesystem::path& dataDir);
bool WriteWindowSize(const std::filesystem::path& dataDir, WindowSize size, std::string* error);

}  // namespace pellumo
