// A second program on the same display for the clipboard tests:
//   clipboard_peer get        prints the clipboard's text
//   clipboard_peer set TEXT   takes the clipboard with TEXT, says "ready", and serves it until
//                             its standard input closes
#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 3;
    int status = 0;
    if (std::strcmp(argv[1], "get") == 0)
    {
        char* text = SDL_GetClipboardText();
        std::fputs(text ? text : "", stdout);
        SDL_free(text);
    }
    else if (std::strcmp(argv[1], "set") == 0 && argc >= 3)
    {
        if (SDL_SetClipboardText(argv[2]) != 0)
            status = 4;
        std::puts("ready");
        std::fflush(stdout);
        for (;;)
        {
            SDL_PumpEvents();
            pollfd p{0, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0)
            {
                char c;
                if (::read(0, &c, 1) <= 0)
                    break;
            }
        }
    }
    else
        status = 2;
    std::fflush(stdout);
    SDL_Quit();
    return status;
}
