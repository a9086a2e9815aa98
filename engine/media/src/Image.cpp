/*
 * Holds bounds-checked pixel access for images, PNG export and the conversion from SDL surfaces.
 * Pixels sit row by row without padding, four bytes each, so the same buffer can be handed to SDL
 * directly. The PNG code comes from SDL2_image, which is looked up at run time, so saving can fail
 * while the rest keeps working.
 */
#include "engine/media/Image.h"

#include <cstring>

#include "LateLibrary.h"
#include "MediaInternal.h"
#include "engine/Log.h"

namespace engine {

Rgba8 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Row-major index: in an image 4 wide, (1, 2) is entry 2 * 4 + 1 = 9.
    return pixels_[std::size_t(y) * width_ + x];
}

void Image::Set(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[std::size_t(y) * width_ + x] = c;
}

bool Image::SavePng(const std::string& path) const {
    if (Empty()) {
        Log::Error("Screenshot " + path + ": no picture");
        return false;
    }
    const media::ImageApi* img = media::ImageLibrary();
    if (!img) {
        Log::Error("Screenshot " + path + ": the image library libSDL2_image-2.0.so.0 cannot be loaded");
        return false;
    }
    // The surface borrows pixels_ instead of copying it, so the buffer must stay unchanged until
    // the surface is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba8*>(pixels_.data()), width_, height_,
                                                        32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        Log::Error(std::string("Screenshot: ") + SDL_GetError());
        return false;
    }
    bool ok = img->SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Error("Screenshot " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

namespace media {

const ImageApi* ImageLibrary() {
    return LoadOnce<ImageApi>("libSDL2_image-2.0.so.0", [](void* lib, ImageApi& a) {
        decltype(&IMG_Init) init = nullptr;
        // One missing symbol fails the whole load, so callers needn't test individual pointers.
        if (!Bind(lib, "IMG_Init", init) || !Bind(lib, "IMG_LoadSizedSVG_RW", a.LoadSizedSVG_RW) ||
            !Bind(lib, "IMG_SavePNG", a.SavePNG))
            return false;
        init(IMG_INIT_PNG);
        return true;
    });
}

Image SurfaceToImage(SDL_Surface* surface) {
    if (!surface) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return {};
    Image img(rgba->w, rgba->h);
    // Copy row by row, since a surface's pitch may be larger than its width in bytes.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&img.Pixels()[std::size_t(y) * rgba->w],
                    static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch, std::size_t(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return img;
}

}  // namespace media
}  // namespace engine
