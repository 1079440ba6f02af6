// The SDL functions a road calls before anything else of SDL, written out so that they fail the way
// SDL's own do when SDL (or another library a window needs) cannot be loaded: the window's start-up
// then ends with a reason instead of the process. Every other SDL function goes through its stub.
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"

#include <SDL.h>
#include <dlfcn.h>

#include <string>
#include <utility>

extern "C" FwLazyLibrary fw_lazy_sdl2_library;

namespace
{

// Why the last load failed; SDL_GetError says it until a gate passes a call on to SDL again. SDL's
// own SDL_SetError is no place for it: short of memory, on a thread SDL has no error buffer for yet,
// it fails to allocate one, and says so with SDL_SetError again, without end. UI thread only.
std::string& LoadError()
{
    static std::string error;
    return error;
}

bool g_loadFailed = false;

// Moved, so that keeping the text allocates nothing.
void KeepLoadError(std::string& error)
{
    LoadError() = std::move(error);
    g_loadFailed = true;
}

bool Loaded()
{
    return VX::Platform::IsLazyLibraryLoaded(fw_lazy_sdl2_library);
}

bool Load(int group)
{
    std::string error;
    if (!VX::Platform::LoadLazyLibrary(fw_lazy_sdl2_library, error) ||
        (group != 0 && !VX::Platform::LoadLazyLibraries(group, error)))
    {
        // SDL_GetError says it; the window's start-up reports it (OpenDisplay).
        KeepLoadError(error);
        return false;
    }
    g_loadFailed = false;
    return true;
}

// SDL's own function of that name; SDL is loaded.
template <class F> F Real(F& cached, const char* name)
{
    F function = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
    if (!function)
    {
        function = reinterpret_cast<F>(dlsym(fw_lazy_sdl2_library.handle, name));
        __atomic_store_n(&cached, function, __ATOMIC_RELEASE);
    }
    return function;
}

#define FW_SDL_REAL(name)                                                                                    \
    static decltype(&::name) real_##name = nullptr;                                                          \
    const auto real = Real(real_##name, #name);                                                              \
    if (!real)                                                                                               \
        return failed;

} // namespace

extern "C"
{

    // Starting a subsystem loads the libraries the window needs with it (SDL2, X11, cairo, fontconfig,
    // FreeType), so a missing one fails here rather than at the first drawing.
    int SDL_InitSubSystem(Uint32 flags)
    {
        const int failed = -1;
        if (!Load(FwLazyGroupWindow))
            return failed;
        FW_SDL_REAL(SDL_InitSubSystem)
        return real(flags);
    }

    int SDL_Init(Uint32 flags)
    {
        const int failed = -1;
        if (!Load(FwLazyGroupWindow))
            return failed;
        FW_SDL_REAL(SDL_Init)
        return real(flags);
    }

    Uint32 SDL_WasInit(Uint32 flags)
    {
        const Uint32 failed = 0;
        if (!Loaded())
            return failed;
        FW_SDL_REAL(SDL_WasInit)
        return real(flags);
    }

    void SDL_QuitSubSystem(Uint32 flags)
    {
        if (!Loaded())
            return;
        static decltype(&::SDL_QuitSubSystem) cached = nullptr;
        if (const auto real = Real(cached, "SDL_QuitSubSystem"))
            real(flags);
    }

    void SDL_Quit(void)
    {
        if (!Loaded())
            return;
        static decltype(&::SDL_Quit) cached = nullptr;
        if (const auto real = Real(cached, "SDL_Quit"))
            real();
    }

    const char* SDL_GetError(void)
    {
        const char* failed = LoadError().c_str();
        if (!Loaded() || g_loadFailed)
            return failed;
        FW_SDL_REAL(SDL_GetError)
        return real();
    }

    SDL_bool SDL_SetHint(const char* name, const char* value)
    {
        const SDL_bool failed = SDL_FALSE;
        if (!Load(0))
            return failed;
        FW_SDL_REAL(SDL_SetHint)
        return real(name, value);
    }

    // A message box needs SDL only; without it the caller writes the message to stderr.
    int SDL_ShowMessageBox(const SDL_MessageBoxData* data, int* button)
    {
        const int failed = -1;
        if (!Load(0))
            return failed;
        FW_SDL_REAL(SDL_ShowMessageBox)
        return real(data, button);
    }

    // A GL window loads the OpenGL libraries before its context exists, so a missing one fails the
    // context's creation.
    SDL_GLContext SDL_GL_CreateContext(SDL_Window* window)
    {
        const SDL_GLContext failed = nullptr;
        std::string error;
        if (!VX::Platform::LoadLazyLibraries(FwLazyGroupOpenGL, error))
        {
            KeepLoadError(error);
            return failed;
        }
        g_loadFailed = false;
        FW_SDL_REAL(SDL_GL_CreateContext)
        return real(window);
    }

} // extern "C"
