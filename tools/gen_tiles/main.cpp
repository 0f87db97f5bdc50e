// SPDX-License-Identifier: Apache-2.0
// pellumo-gen-tiles OUT [ICONS]
//
// Draws the tile sheet OUT/MajiangTiles2D/majiangtile-ipadhd.png, its index
// (one "name x y w h" line per sprite, in sheet order), the same sheet in the
// colour-vision palette (majiangtile-ipadhd-colourvision.png and .txt) and
// preview.png, a
// contact sheet for looking the pictures over at real and at phone size; with
// ICONS, the application icon in the hicolor sizes under ICONS/hicolor/.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "faces.hpp"
#include "fonts.hpp"
#include "icons.hpp"

namespace fs = std::filesystem;
using namespace pellumo::tiles;

namespace {

constexpr const char* kSheetName = "majiangtile-ipadhd";
// The same sprites in the colour-vision palette.
constexpr const char* kColourVisionSheet = "majiangtile-ipadhd-colourvision";
// The desktop's name for the game: its icon, desktop entry and metainfo.
constexpr const char* kIconName = "com.pellumo.game";
constexpr int kColumns = 8;
// Clear pixels around each sprite, so linear filtering never pulls in a neighbour.
constexpr int kPad = 2;
// The size a tile is drawn at on a 540-pixel-wide phone window with 12 across.
constexpr int kPhoneW = 43;
// Twelve tiles of 43 take 516 of the 540 pixels across; the preview's four board rows of 56 take
// 224 down.
constexpr int kPhoneH = 56;

// x and y are the top-left corner of the picture itself within the sheet, past the padding. rgba
// holds kSpriteH rows of kSpriteW * 4 bytes with no gaps between rows; Blit and Textures both
// count on that.
struct Sprite {
    int x = 0;
    int y = 0;
    std::vector<uint8_t> rgba;
};

// RGBA32 means the bytes lie in memory as R, G, B, A on any machine, which is what lets Blit copy
// sprite rows unconverted. The zero fill leaves whatever is not drawn over transparent. The caller
// frees the surface, and on null reads SDL_GetError.
SDL_Surface* NewSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s != nullptr) SDL_FillRect(s, nullptr, 0);
    return s;
}

// Copies bytes instead of blending, so soft edges reach the sheet with their colour and alpha
// unchanged. Rows are stepped by the surface's pitch, which may be wider than its pixels. Nothing
// is clipped: the sprite's rectangle must lie wholly inside dst.
void Blit(SDL_Surface* dst, const Sprite& s) {
    for (int y = 0; y < kSpriteH; ++y) {
        auto* row = static_cast<uint8_t*>(dst->pixels) + static_cast<size_t>(s.y + y) * dst->pitch;
        std::memcpy(row + static_cast<size_t>(s.x) * 4,
                    &s.rgba[static_cast<size_t>(y) * kSpriteW * 4],
                    static_cast<size_t>(kSpriteW) * 4);
    }
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "pellumo-gen-tiles: %s\n", what.c_str());
    return false;
}

// One texture per sprite, under the same index. The renderer must outlive this object, because SDL
// destroys a renderer's textures along with it and the destructor would then free them twice.
class Textures {
  public:
    Textures(SDL_Renderer* r, std::vector<Sprite>& sprites) {
        for (Sprite& s : sprites) {
            // This surface only borrows the sprite's bytes. The texture takes its own copy of
            // them, so the surface can go at once, and freeing it leaves rgba alone.
            SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(
                s.rgba.data(), kSpriteW, kSpriteH, 32, kSpriteW * 4, SDL_PIXELFORMAT_RGBA32);
            SDL_Texture* t = surf != nullptr ? SDL_CreateTextureFromSurface(r, surf) : nullptr;
            if (surf != nullptr) SDL_FreeSurface(surf);
            if (t != nullptr) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                // What the game's renderer will do when it shrinks a tile.
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            }
            // A failed texture is stored as null too, so later indices do not shift; ok() finds it
            // afterwards.
            all_.push_back(t);
        }
    }
    ~Textures() {
        for (SDL_Texture* t : all_) {
            if (t != nullptr) SDL_DestroyTexture(t);
        }
    }
    // A copy would destroy the same textures a second time.
    Textures(const Textures&) = delete;
    Textures& operator=(const Textures&) = delete;
    SDL_Texture* operator[](int i) const { return all_[static_cast<size_t>(i)]; }
    bool ok() const {
        for (SDL_Texture* t : all_) {
            if (t == nullptr) return false;
        }
        return true;
    }

  private:
    std::vector<SDL_Texture*> all_;
};

// The body goes down first and the face is blended over it; a negative face draws the body alone.
// Both pictures are stretched to fill the rectangle, which is how the phone-size tiles are made.
void DrawTile(SDL_Renderer* r, const Textures& tex, int face, int base, SDL_Rect where) {
    SDL_RenderCopy(r, tex[base], nullptr, &where);
    if (face >= 0) SDL_RenderCopy(r, tex[face], nullptr, &where);
}

// Draws text point by point, using the glyph mask as alpha: coverage 0.5 becomes 127. This needs
// the renderer's draw blend mode set to blend, as WritePreview does, or faint edge pixels would
// come out solid. The renderer's draw colour is left changed.
void Label(SDL_Renderer* r, GlyphFont& font, const std::string& text, int x, int y) {
    const Mask m = font.Render(text, 15, 0);
    for (int j = 0; j < m.h; ++j) {
        for (int i = 0; i < m.w; ++i) {
            const float a = m.at(i, j);
            if (a <= 0) continue;
            SDL_SetRenderDrawColor(r, 230, 240, 230, static_cast<Uint8>(a * 255.0f));
            SDL_RenderDrawPoint(r, x + i, y + j);
        }
    }
}

bool WritePreview(const fs::path& file, std::vector<Sprite>& sprites, GlyphFont& label_font) {
    // A cell holds the full-size picture, a gap of 8, the phone-size copy and 14 before the next
    // cell. The 26 extra pixels of height leave room for the number underneath.
    const int cell_w = kSpriteW + 8 + kPhoneW + 14;
    const int cell_h = kSpriteH + 26;
    const int margin = 14;
    const int board_cols = 12;
    const int board_rows = 4;
    const int width = margin * 2 + kColumns * cell_w;
    // Rounds up so a part-filled last row still counts: with 8 columns, 17 sprites would give (17
    // + 7) / 8 = 3 rows.
    const int rows = (kSpriteCount + kColumns - 1) / kColumns;
    const int board_y = margin + rows * cell_h + 10;
    const int height = board_y + board_rows * kPhoneH + margin;

    SDL_Surface* out = NewSurface(width, height);
    if (out == nullptr) return Fail(std::string("cannot make the preview: ") + SDL_GetError());
    // The renderer draws straight into out's pixels, so out is freed only after it.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(out);
    if (r == nullptr) {
        SDL_FreeSurface(out);
        return Fail(std::string("cannot make a software renderer: ") + SDL_GetError());
    }
    bool ok = true;
    {
        // The enclosing block exists to end the textures' life before SDL_DestroyRenderer below.
        Textures tex(r, sprites);
        ok = tex.ok();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, 0x34, 0x3a, 0x46, 0xff);
        SDL_RenderClear(r);
        for (int i = 0; ok && i < kSpriteCount; ++i) {
            const int x = margin + (i % kColumns) * cell_w;
            const int y = margin + (i / kColumns) * cell_h;
            // Sprites from kFirstBase on are blank bodies and are shown bare; those before it are
            // faces, shown on the first body.
            const bool body = i >= kFirstBase;
            DrawTile(r, tex, body ? -1 : i, body ? i : kFirstBase, {x, y, kSpriteW, kSpriteH});
            DrawTile(r, tex, body ? -1 : i, body ? i : kFirstBase,
                     {x + kSpriteW + 8, y, kPhoneW, kPhoneH});
            Label(r, label_font, std::to_string(i), x + 2, y + kSpriteH + 3);
        }
        // A stretch of board, edge to edge as in play, over all three bodies.
        std::vector<int> faces;
        for (int i = 0; i < kFirstBase; ++i) {
            if (i != 34) faces.push_back(i);
        }
        for (int i = 0; i < board_cols * board_rows; ++i) {
            // Starts over from the first face when the 48 places outnumber the faces.
            const int face = faces[static_cast<size_t>(i) % faces.size()];
            // The body changes with each row: rows 0 to 3 use bodies 0, 1, 2 and 0 again.
            const int base = kFirstBase + (i / board_cols) % 3;
            const SDL_Rect where{margin + (i % board_cols) * kPhoneW,
                                 board_y + (i / board_cols) * kPhoneH, kPhoneW, kPhoneH};
            DrawTile(r, tex, face, base, where);
        }
        // SDL may queue drawing commands; this carries them out, so it has to come before the
        // surface is saved.
        SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    if (ok && IMG_SavePNG(out, file.string().c_str()) != 0) {
        ok = Fail("cannot write " + file.string() + ": " + IMG_GetError());
    }
    SDL_FreeSurface(out);
    return ok;
}

// Paints every sprite in `suits` and writes the sheet `file`.png with its
// index `file`.txt. Both palettes' indexes name the sprites alike, so the
// game swaps one sheet for the other and every tile keeps its picture.
bool WriteSheet(const fs::path& dir, const std::string& file, const SuitPalette& suits,
                FaceFonts& fonts, std::vector<Sprite>* painted) {
    std::vector<Sprite> sprites(kSpriteCount);
    const int rows = (kSpriteCount + kColumns - 1) / kColumns;
    const int cell_w = kSpriteW + 2 * kPad;
    const int cell_h = kSpriteH + 2 * kPad;
    for (int i = 0; i < kSpriteCount; ++i) {
        Sprite& s = sprites[static_cast<size_t>(i)];
        s.x = (i % kColumns) * cell_w + kPad;
        s.y = (i / kColumns) * cell_h + kPad;
        s.rgba = DrawSprite(i, fonts, suits);
    }
    SDL_Surface* atlas = NewSurface(kColumns * cell_w, rows * cell_h);
    if (atlas == nullptr) return Fail(std::string("cannot make the sheet: ") + SDL_GetError());
    for (const Sprite& s : sprites) Blit(atlas, s);
    const fs::path png = dir / (file + ".png");
    const bool saved = IMG_SavePNG(atlas, png.string().c_str()) == 0;
    SDL_FreeSurface(atlas);
    if (!saved) return Fail("cannot write " + png.string() + ": " + IMG_GetError());

    const fs::path index = dir / (file + ".txt");
    std::ofstream f(index, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < kSpriteCount; ++i) {
        const Sprite& s = sprites[static_cast<size_t>(i)];
        f << kSheetName << '_' << i << ' ' << s.x << ' ' << s.y << ' ' << kSpriteW << ' '
          << kSpriteH << '\n';
    }
    if (!f.flush()) return Fail("cannot write " + index.string());
    *painted = std::move(sprites);
    return true;
}

bool Run(const fs::path& out_dir, const fs::path& icon_dir) {
    const std::u32string han_needed = FaceCharacters();
    // A brush face looks like a real tile; a plain CJK sans is still perfectly readable.
    const auto han_file =
        FindFont({"AR PL UKai CN", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"}, han_needed);
    if (!han_file) {
        return Fail(
            "no font with the Chinese characters of the tile faces was found "
            "(install fonts-arphic-ukai or fonts-wqy-microhei)");
    }
    GlyphFont han;
    if (!han.Open(*han_file)) return Fail("cannot open " + han_file->path + ": " + TTF_GetError());

    const auto digit_file = FindFont({"DejaVu Sans:bold", "sans-serif:bold"}, U"0123456789");
    GlyphFont digit_font;
    GlyphFont* digits = &han;
    if (digit_file && digit_font.Open(*digit_file)) digits = &digit_font;

    FaceFonts fonts{han, *digits, 0};
    const fs::path dir = out_dir / "MajiangTiles2D";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Fail("cannot create " + dir.string() + ": " + ec.message());

    std::vector<Sprite> sprites;
    if (!WriteSheet(dir, kColourVisionSheet, kColourVisionSuits, fonts, &sprites)) return false;
    if (!WriteSheet(dir, kSheetName, kStandardSuits, fonts, &sprites)) return false;
    if (!WritePreview(dir / "preview.png", sprites, *digits)) return false;
    if (!icon_dir.empty()) {
        std::string error;
        if (!WriteIcons(icon_dir, kIconName, fonts, &error)) return Fail(error);
    }
    std::printf("pellumo-gen-tiles: %d sprites of %dx%d in %s, two palettes (font: %s)\n",
                kSpriteCount, kSpriteW, kSpriteH, dir.string().c_str(), han.file().family.c_str());
    return true;
}

}  // namespace

// Exits with 2 for wrong arguments, 1 when starting up or generating fails, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: pellumo-gen-tiles OUT_DIR [ICON_DIR]\n");
        return 2;
    }
    // Nothing is shown; the software renderer only needs surfaces.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Zero starts no SDL subsystem, since surfaces and the software renderer work without one.
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "pellumo-gen-tiles: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    // The fonts and sprites are locals of Run, so they are gone before TTF_Quit and SDL_Quit shut
    // the libraries down.
    const bool ok = Run(argv[1], argc == 3 ? fs::path(argv[2]) : fs::path());
    TTF_Quit();
    ReleaseFontLookup();
    SDL_Quit();
    return ok ? 0 : 1;
}
