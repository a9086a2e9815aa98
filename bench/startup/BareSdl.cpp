// The least a program must do to show a first frame through SDL: start video, open a window and
// a renderer, clear and present once. It prints the wall-clock time of that present (milliseconds
// since the epoch), which the start-up benchmark compares with the moment it started the program.
#include <SDL.h>

#include <chrono>
#include <cstdio>

int main(int, char**) {
    // As the game does for a window nobody sees: no GL surface behind the software one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 1136, 0);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 30, 34, 58, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(now).count());
    std::fflush(stdout);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
