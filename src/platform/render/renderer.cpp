#include "platform/render/renderer.h"

#include <SDL_image.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/atomic_file.h"

namespace pellumo::platform {
namespace {

Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

struct Item {
    const engine::Node* node;
    engine::Vec3 pos;
    float scale;
    int layer;
};

// Layers add up down the tree, so raising a tile raises its face and base.
void Collect(const engine::Node& node, engine::Vec3 parentPos, float parentScale, int parentLayer,
             std::vector<Item>& out) {
    if (!node.shown) return;
    engine::Vec3 pos = parentPos + node.localPosition * parentScale;
    float scale = parentScale * node.scale;
    int layer = parentLayer + node.layer;
    if (node.kind != engine::NodeKind::Empty) out.push_back({&node, pos, scale, layer});
    for (const auto& child : node.Children()) Collect(*child, pos, scale, layer, out);
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer) {
    if (!TTF_WasInit()) TTF_Init();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
    for (auto& [key, t] : textCache_) SDL_DestroyTexture(t.texture);
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (sheet_) SDL_DestroyTexture(sheet_);
    if (fontAtlas_) SDL_DestroyTexture(fontAtlas_);
}

bool Renderer::LoadSheet(engine::Engine& engine, const std::string& picture,
                         const std::string& index, std::string* error) {
    auto text = engine::ReadWholeFile(index, error);
    if (!text) return false;
    auto sheet = engine::SpriteSheet::Parse(*text, error);
    if (!sheet) return false;
    SDL_Texture* texture = IMG_LoadTexture(renderer_, picture.c_str());
    if (!texture) {
        if (error) *error = "cannot load " + picture + ": " + IMG_GetError();
        return false;
    }
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    for (const auto& s : sheet->sprites) {
        if (s.x + s.w > w || s.y + s.h > h) {
            SDL_DestroyTexture(texture);
            if (error) *error = "sprite " + s.name + " lies outside " + picture;
            return false;
        }
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (sheet_) SDL_DestroyTexture(sheet_);
    sheet_ = texture;
    // Tiles are 1 unit wide: the first sprite's width sets the scale.
    sheet->pixelsPerUnit = static_cast<float>(sheet->sprites.front().w);
    sheet->texture = 0;
    engine.sheet = std::move(*sheet);
    return true;
}

bool Renderer::SetTextFont(const engine::FontFile& font) {
    TTF_Font* probe = TTF_OpenFontIndex(font.path.c_str(), 16, font.index);
    if (!probe) return false;
    TTF_CloseFont(probe);
    textFont_ = font;
    return true;
}

TTF_Font* Renderer::FontOfSize(int pixels) {
    pixels = std::clamp(pixels, 4, 400);
    auto it = fonts_.find(pixels);
    if (it != fonts_.end()) return it->second;
    if (textFont_.path.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFontIndex(textFont_.path.c_str(), pixels, textFont_.index);
    if (f) fonts_[pixels] = f;
    return f;
}

void Renderer::DrawFrame(engine::Engine& engine) {
    SDL_SetRenderDrawColor(renderer_, 0x1d, 0x5c, 0x45, 255);
    SDL_RenderClear(renderer_);
    UploadFontAtlas();
    DrawWorld(engine);
    DrawInterface(ImGui::GetDrawData());
    // Drop texts unused for a while so changing labels do not pile up.
    const int frame = engine.FrameCount();
    for (auto it = textCache_.begin(); it != textCache_.end();) {
        if (frame - it->second.lastUsedFrame > 120) {
            SDL_DestroyTexture(it->second.texture);
            it = textCache_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::DrawWorld(engine::Engine& engine) {
    std::vector<Item> items;
    Collect(engine.world, {}, 1.f, 0, items);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.layer < b.layer; });
    for (const Item& it : items) DrawNode(engine, *it.node, it.pos, it.scale);
}

void Renderer::DrawNode(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                        float scale) {
    const engine::Camera& cam = engine.camera;
    const float ppu = 1.f / cam.UnitsPerPixel();
    engine::Vec2 c = cam.WorldToScreen(pos);
    const engine::Color& t = node.tint;
    switch (node.kind) {
        case engine::NodeKind::Sprite: {
            if (!sheet_ || node.sprite < 0 ||
                node.sprite >= static_cast<int>(engine.sheet.sprites.size()))
                return;
            const auto& s = engine.sheet.sprites[node.sprite];
            engine::Vec2 size = node.size.x > 0 ? node.size : engine.sheet.WorldSize(node.sprite);
            SDL_Rect src{s.x, s.y, s.w, s.h};
            float w = size.x * scale * ppu * node.widthFactor, h = size.y * scale * ppu;
            SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
            SDL_SetTextureColorMod(sheet_, ToByte(t.r), ToByte(t.g), ToByte(t.b));
            SDL_SetTextureAlphaMod(sheet_, ToByte(t.a));
            SDL_RenderCopyF(renderer_, sheet_, &src, &dst);
            break;
        }
        case engine::NodeKind::Rect: {
            float w = node.size.x * scale * ppu, h = node.size.y * scale * ppu;
            SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
            SDL_SetRenderDrawColor(renderer_, ToByte(t.r), ToByte(t.g), ToByte(t.b), ToByte(t.a));
            SDL_RenderFillRectF(renderer_, &dst);
            break;
        }
        case engine::NodeKind::Text:
            DrawText(engine, node, pos, scale);
            break;
        case engine::NodeKind::Polyline:
            DrawPolyline(engine, node, pos, scale);
            break;
        case engine::NodeKind::Empty:
            break;
    }
}

void Renderer::DrawText(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                        float scale) {
    if (node.text.empty()) return;
    const engine::Camera& cam = engine.camera;
    int pixels = static_cast<int>(std::lround(node.textHeight * scale / cam.UnitsPerPixel()));
    if (pixels < 4) return;
    auto key = std::make_tuple(node.text, pixels, node.textBold);
    auto it = textCache_.find(key);
    if (it == textCache_.end()) {
        TTF_Font* font = FontOfSize(pixels);
        if (!font) return;
        TTF_SetFontStyle(font, node.textBold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(font, node.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surface) return;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
        CachedText entry{texture, surface->w, surface->h, 0};
        SDL_FreeSurface(surface);
        if (!texture) return;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        it = textCache_.emplace(key, entry).first;
    }
    it->second.lastUsedFrame = engine.FrameCount();
    engine::Vec2 c = cam.WorldToScreen(pos);
    const engine::Color& t = node.tint;
    SDL_SetTextureColorMod(it->second.texture, ToByte(t.r), ToByte(t.g), ToByte(t.b));
    SDL_SetTextureAlphaMod(it->second.texture, ToByte(t.a));
    SDL_FRect dst{c.x - it->second.w * 0.5f, c.y - it->second.h * 0.5f,
                  static_cast<float>(it->second.w), static_cast<float>(it->second.h)};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &dst);
}

void Renderer::DrawPolyline(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                            float scale) {
    if (node.points.size() < 2) return;
    const engine::Camera& cam = engine.camera;
    const float half = std::max(0.75f, node.lineWidth * scale / cam.UnitsPerPixel() * 0.5f);
    const engine::Color& t = node.tint;
    SDL_Color color{ToByte(t.r), ToByte(t.g), ToByte(t.b), ToByte(t.a)};
    std::vector<SDL_Vertex> verts;
    for (size_t i = 0; i + 1 < node.points.size(); ++i) {
        engine::Vec2 a = cam.WorldToScreen(
            {pos.x + node.points[i].x * scale, pos.y + node.points[i].y * scale, pos.z});
        engine::Vec2 b = cam.WorldToScreen(
            {pos.x + node.points[i + 1].x * scale, pos.y + node.points[i + 1].y * scale, pos.z});
        float dx = b.x - a.x, dy = b.y - a.y;
        float len = std::sqrt(dx * dx + dy * dy);
        if (len < 1e-4f) continue;
        // Extend each piece a little so joints do not show gaps.
        float ux = dx / len, uy = dy / len;
        float nx = -uy * half, ny = ux * half;
        a.x -= ux * half * 0.5f, a.y -= uy * half * 0.5f;
        b.x += ux * half * 0.5f, b.y += uy * half * 0.5f;
        SDL_Vertex q[4] = {{{a.x + nx, a.y + ny}, color, {0, 0}},
                           {{b.x + nx, b.y + ny}, color, {0, 0}},
                           {{b.x - nx, b.y - ny}, color, {0, 0}},
                           {{a.x - nx, a.y - ny}, color, {0, 0}}};
        verts.insert(verts.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    if (!verts.empty())
        SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()),
                           nullptr, 0);
}

void Renderer::UploadFontAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.Fonts->TexID && fontAtlas_) return;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (fontAtlas_) SDL_DestroyTexture(fontAtlas_);
    fontAtlas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!fontAtlas_) return;
    SDL_UpdateTexture(fontAtlas_, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(fontAtlas_, SDL_BLENDMODE_BLEND);
    io.Fonts->SetTexID(static_cast<ImTextureID>(fontAtlas_));
}

void Renderer::DrawInterface(ImDrawData* data) {
    if (!data || data->CmdListsCount == 0) return;
    SDL_Rect oldClip;
    SDL_RenderGetClipRect(renderer_, &oldClip);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                cmd.UserCallback(list, &cmd);
                continue;
            }
            SDL_Rect clip{static_cast<int>(cmd.ClipRect.x), static_cast<int>(cmd.ClipRect.y),
                          static_cast<int>(cmd.ClipRect.z - cmd.ClipRect.x),
                          static_cast<int>(cmd.ClipRect.w - cmd.ClipRect.y)};
            if (clip.w <= 0 || clip.h <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &clip);
            const ImDrawVert* v = vtx + cmd.VtxOffset;
            // ImDrawVert's packed colour is RGBA in memory, as SDL_Color.
            // Commands recorded before the atlas was uploaded still mean the font.
            auto* texture = cmd.TextureId ? static_cast<SDL_Texture*>(cmd.TextureId) : fontAtlas_;
            SDL_RenderGeometryRaw(renderer_, texture,
                                  &v->pos.x, sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert),
                                  &v->uv.x, sizeof(ImDrawVert),
                                  list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                                  idx + cmd.IdxOffset, static_cast<int>(cmd.ElemCount),
                                  sizeof(ImDrawIdx));
        }
    }
    if (oldClip.w > 0)
        SDL_RenderSetClipRect(renderer_, &oldClip);
    else
        SDL_RenderSetClipRect(renderer_, nullptr);
}

}  // namespace pellumo::platform
