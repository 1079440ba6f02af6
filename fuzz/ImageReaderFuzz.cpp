// The firmware image reader on any file contents: the input is the image file.
#include "Engine/UpdateEngineInterface.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{

// One in-memory file for the whole run, reached by path as the engine reaches an image.
int ImageFile()
{
    static const int fd = memfd_create("fuzz-image", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ImageFile();
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(size == 0 || pwrite(fd, data, size, 0) == ssize_t(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    ImageBytes image{0xEE};
    const VX::VXRESULT result = LUpdateEngineInterface::ReadImageFile(VX::String(path.c_str()), image);
    if (size == 0)
    {
        // An empty file is no image.
        FUZZ_CHECK(VX::FAILED(result) && image.empty());
        return 0;
    }
    FUZZ_CHECK(VX::SUCCEEDED(result));
    FUZZ_CHECK(image.size() == size && std::equal(image.begin(), image.end(), data));
    return 0;
}
