// XOpenDisplay written out so that a missing libX11 reads as a display that cannot be opened.
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <string>

extern "C" FwLazyLibrary fw_lazy_x11_library;

extern "C" Display* XOpenDisplay(_Xconst char* name)
{
    std::string error;
    if (!VX::Platform::LoadLazyLibrary(fw_lazy_x11_library, error))
        return nullptr;
    static decltype(&::XOpenDisplay) cached = nullptr;
    auto real = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
    if (!real)
    {
        real = reinterpret_cast<decltype(&::XOpenDisplay)>(dlsym(fw_lazy_x11_library.handle, "XOpenDisplay"));
        __atomic_store_n(&cached, real, __ATOMIC_RELEASE);
    }
    return real ? real(name) : nullptr;
}
