/* The floor of a window's start: a minimal SDL2 program that opens a window with the program's
 * presentation hint (no GL texture behind the window surface), draws it once and ends. It prints
 * "bench first_frame_ns <CLOCK_MONOTONIC ns>" once the drawing is presented, as the updater window's
 * benchmark child does, so one parent times both from before their exec.
 *   sdl_window_peer [width height]
 */
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* With FW_BENCH_SMAPS=<folder>, the memory map and status at the drawing go to
 * <folder>/peer.smaps and peer.status, as the updater window's benchmark child saves its own. */
static void SaveMemoryMap(void)
{
    const char* folder = getenv("FW_BENCH_SMAPS");
    const char* kinds[] = {"smaps", "status"};
    for (int i = 0; folder && i < 2; ++i)
    {
        char path[4096];
        snprintf(path, sizeof path, "/proc/self/%s", kinds[i]);
        FILE* in = fopen(path, "rb");
        snprintf(path, sizeof path, "%s/peer.%s", folder, kinds[i]);
        FILE* out = in ? fopen(path, "wb") : NULL;
        char buffer[65536];
        for (size_t n; out && (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
            fwrite(buffer, 1, n, out);
        if (out)
            fclose(out);
        if (in)
            fclose(in);
    }
}

int main(int argc, char** argv)
{
    int width = argc > 2 ? atoi(argv[1]) : 640;
    int height = argc > 2 ? atoi(argv[2]) : 480;
    if (width <= 0 || height <= 0)
        return 2;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                          height, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
    if (!surface)
    {
        fprintf(stderr, "no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0x20, 0x30, 0x40));
    SDL_Rect band = {width / 8, height / 3, width * 3 / 4, height / 6};
    SDL_FillRect(surface, &band, SDL_MapRGB(surface->format, 0xE0, 0x80, 0x20));
    if (SDL_UpdateWindowSurface(window) != 0)
        return 1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("bench first_frame_ns %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fflush(stdout);
    SaveMemoryMap();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
