#pragma once
// Shared between the media sources: SDL objects behind the public types.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/Math.h"
#include "engine/media/Image.h"
#include "engine/media/Text.h"

namespace engine::media {

// A small least-recently-used cache of textures.
class TextureCache {
public:
    explicit TextureCache(std::size_t capacity) : capacity_(capacity) {}
    ~TextureCache() { Clear(); }
    SDL_Texture* Find(const std::string& key);
    void Put(const std::string& key, SDL_Texture* texture, int w, int h);
    bool Size(const std::string& key, int& w, int& h) const;
    void Clear();
    std::size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        SDL_Texture* texture;
        int w, h;
    };
    std::size_t capacity_;
    std::list<Entry> entries_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

struct GraphicsData {
    SDL_Renderer* renderer = nullptr;
    SDL_Rect view{0, 0, 0, 0};  // the game view inside the drawable, in drawable pixels
    TextureCache sprites{1024};
    TextureCache texts{1024};
    // Layouts of the texts drawn lately: a text drawn again in the same box at the same scale
    // (every frame of a still label) is not measured again. Emptied when it grows past its size.
    std::unordered_map<std::string, TextLayout> layouts;
    static constexpr std::size_t kLayoutCapacity = 512;
    int drawCalls = 0;
    bool clipped = false;
};

// Fonts are shared by layout (no renderer needed) and drawing.
TTF_Font* OpenFont(const std::string& name, int pixelSize);
bool EnsureTtf();

inline SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(math::ClampUnit(v) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

Image SurfaceToImage(SDL_Surface* surface);

}  // namespace engine::media
