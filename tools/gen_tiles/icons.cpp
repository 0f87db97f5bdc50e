// SPDX-License-Identifier: Apache-2.0
#include "icons.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace pellumo::tiles {

namespace {

// Premultiplied RGBA floats.
struct Picture {
    int w = 0;
    int h = 0;
    // Rows from the top, four floats per pixel, so the length is w * h * 4.
    std::vector<float> px;
    float* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

// How much of each source pixel falls into each target pixel, when `count`
// source pixels starting at target coordinate `offset` span `span` target pixels.
struct Tap {
    // Both are pixel indexes along the one axis being resampled.
    int src;
    int dst;
    // Length of the overlap in target pixels, at most 1.
    float weight;
};

// Source pixel s covers the stretch from offset + s * scale to one scale further. With count 4,
// offset 0.5 and span 3 the scale is 0.75, so pixel 0 covers 0.5 to 1.25 and gives 0.5 to target 0
// and 0.25 to target 1. Weights into a target wholly inside the span add up to 1, so nothing is
// normalised afterwards; targets at the ends get less and turn partly transparent.
std::vector<Tap> AreaTaps(int count, float offset, float span, int targets) {
    std::vector<Tap> taps;
    const float scale = span / static_cast<float>(count);
    for (int s = 0; s < count; ++s) {
        const float a = offset + static_cast<float>(s) * scale;
        const float b = a + scale;
        // The limits cut off whatever falls outside the target, so the indexes can be used without
        // further checks.
        for (int d = std::max(0, static_cast<int>(std::floor(a)));
             d < std::min(targets, static_cast<int>(std::ceil(b))); ++d) {
            const float overlap =
                std::min(b, static_cast<float>(d + 1)) - std::max(a, static_cast<float>(d));
            if (overlap > 0) taps.push_back({s, d, overlap});
        }
    }
    return taps;
}

// Area-averaging resample, one axis at a time: every source pixel counts in
// proportion to how much of it a target pixel covers, so a 16-pixel icon
// still shows the tile's red character rather than a few sampled dots.
Picture Resample(const Picture& src, int size, float box_w, float box_h) {
    // Centres the box. At size 16 a tile is about 12.31 wide, so ox is about 1.85: column 0 stays
    // clear and column 1 is about 0.15 covered.
    const float ox = (static_cast<float>(size) - box_w) * 0.5f;
    const float oy = (static_cast<float>(size) - box_h) * 0.5f;
    // The first pass changes only the width and keeps the source height. Both buffers must start
    // at zero because the taps add into them.
    Picture rows{size, src.h, std::vector<float>(static_cast<size_t>(size) * src.h * 4, 0.f)};
    const auto xs = AreaTaps(src.w, ox, box_w, size);
    for (int y = 0; y < src.h; ++y) {
        for (const Tap& t : xs) {
            const float* s = &src.px[(static_cast<size_t>(y) * src.w + t.src) * 4];
            float* d = rows.at(t.dst, y);
            for (int k = 0; k < 4; ++k) d[k] += s[k] * t.weight;
        }
    }
    Picture out{size, size, std::vector<float>(static_cast<size_t>(size) * size * 4, 0.f)};
    // The second pass reads the narrowed rows, so its source index is a row and its target index
    // an output row.
    const auto ys = AreaTaps(src.h, oy, box_h, size);
    for (const Tap& t : ys) {
        for (int x = 0; x < size; ++x) {
            const float* s = rows.at(x, t.src);
            float* d = out.at(x, t.dst);
            for (int k = 0; k < 4; ++k) d[k] += s[k] * t.weight;
        }
    }
    return out;
}

// Undoes the premultiplication, which the averaging needed so that clear pixels add no colour. A
// stored 0.25 at alpha 0.5 becomes 0.5, written as 128. Fully clear pixels become black with alpha
// 0, which avoids dividing by zero.
std::vector<uint8_t> Straight(const Picture& p) {
    std::vector<uint8_t> out(p.px.size());
    for (size_t i = 0; i < p.px.size(); i += 4) {
        // Summed weights can drift slightly past 1 through rounding, hence the clamps.
        const float a = std::clamp(p.px[i + 3], 0.f, 1.f);
        for (size_t k = 0; k < 3; ++k) {
            const float v = a > 0 ? p.px[i + k] / a : 0.f;
            out[i + k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
        }
        out[i + 3] = static_cast<uint8_t>(std::lround(a * 255.f));
    }
    return out;
}

bool SavePng(std::vector<uint8_t>& rgba, int size, const std::filesystem::path& file) {
    // The surface borrows the vector's memory, so `rgba` must hold size * size * 4 bytes and
    // outlive it; freeing the surface leaves the pixels alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), size, size, 32, size * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    const bool saved = s != nullptr && IMG_SavePNG(s, file.string().c_str()) == 0;
    if (s != nullptr) SDL_FreeSurface(s);
    return saved;
}

// Packs three bytes into 24 bits and emits four 6-bit digits, with '=' for each byte missing at
// the end. The two bytes 1 and 2 give "AQI=".
std::string Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast keeps bytes above 127 from turning negative where char is signed, which would
        // set the upper bits of n.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The scalable icon: the tile drawn at kScalableSize inside an SVG, which
// the desktop scales smoothly to any size above the PNGs'. The tile is
// painted (shading, rim), not drawn from shapes, so the SVG carries the
// painting rather than outlines.
bool WriteScalableIcon(const std::filesystem::path& dir, const std::string& name, FaceFonts& fonts,
                       std::string* error) {
    constexpr int kScalableSize = 512;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // SavePng writes only to a path, so the PNG goes through a temporary file that is read back
    // and removed.
    const auto png = dir / (name + ".png.part");
    std::vector<uint8_t> rgba = DrawIcon(kScalableSize, fonts);
    // `ec` still holds the outcome of creating the directory, so this branch reports either
    // failure.
    if (ec || !SavePng(rgba, kScalableSize, png)) {
        *error = "cannot write " + png.string() + ": " + (ec ? ec.message() : IMG_GetError());
        return false;
    }
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(png, ec);
    const auto file = dir / (name + ".svg");
    const std::string side = std::to_string(kScalableSize);
    // Written under a temporary name and renamed once complete, so a failed write leaves an
    // earlier icon as it was.
    std::ofstream out(file.string() + ".part", std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << side << "\" height=\"" << side
        << "\" viewBox=\"0 0 " << side << " " << side << "\">\n"
        << "<image width=\"" << side << "\" height=\"" << side << "\" href=\"data:image/png;base64,"
        << Base64(bytes) << "\"/>\n</svg>\n";
    out.close();
    // Checked after close, which flushes, so late write errors count too. Empty bytes mean the PNG
    // could not be read back.
    if (bytes.empty() || !out) {
        *error = "cannot write " + file.string();
        return false;
    }
    std::filesystem::rename(file.string() + ".part", file, ec);
    if (ec) {
        *error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

// Paints both sprites afresh on each call, then shrinks the combined picture once from full
// detail. The loop uses one index for both buffers, so the two canvases must have the same
// dimensions.
std::vector<uint8_t> DrawIcon(int size, FaceFonts& fonts) {
    const Canvas body = PaintSprite(kPlainBody, fonts);
    const Canvas face = PaintSprite(kRedDragonFace, fonts);
    // The face over its body, at the canvases' full detail.
    Picture tile{body.detailWidth(), body.detailHeight(), body.detail()};
    const std::vector<float>& f = face.detail();
    for (size_t i = 0; i < tile.px.size(); i += 4) {
        // Premultiplied "over": a face value of 0.25 at alpha 0.25 on a body value of 0.8 gives
        // 0.25 + 0.8 * 0.75 = 0.85. Alpha follows the same formula, so k runs to 4.
        const float keep = 1.f - f[i + 3];
        for (size_t k = 0; k < 4; ++k) tile.px[i + k] = f[i + k] + tile.px[i + k] * keep;
    }
    const float h = static_cast<float>(size);
    const float w = h * static_cast<float>(kSpriteW) / static_cast<float>(kSpriteH);
    return Straight(Resample(tile, size, w, h));
}

// Stops at the first failure and leaves the icons already written in place. `error` is set only on
// failure and must not be null.
bool WriteIcons(const std::filesystem::path& out, const std::string& name, FaceFonts& fonts,
                std::string* error) {
    for (int size : kIconSizes) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const auto dir = out / "hicolor" / dim / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            *error = "cannot create " + dir.string() + ": " + ec.message();
            return false;
        }
        std::vector<uint8_t> rgba = DrawIcon(size, fonts);
        const auto file = dir / (name + ".png");
        const bool saved = SavePng(rgba, size, file);
        if (!saved) {
            *error = "cannot write " + file.string() + ": " + IMG_GetError();
            return false;
        }
    }
    return WriteScalableIcon(out / "hicolor" / "scalable" / "apps", name, fonts, error);
}

}  // namespace pellumo::tiles
