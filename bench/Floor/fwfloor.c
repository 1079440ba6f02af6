/* The C floor of the windowless roads: the least a program can do for the same exchange with the
 * controller through the same HID library, so that the updater's whole-process time can be read
 * against it (bench/Startup). It binds the library's functions with dlopen as the updater does,
 * finds the controller among all HID devices by its ids, and
 *   -RETURN_UPDATE_MODE_STATUS  asks its version and exits 1 (none), 2 (image not newer) or 3;
 *   -SILENT                     writes the whole image when it is newer and exits as the updater
 *                               does (0 done, 6 failed, 9 image unusable, 13 version not taken).
 * The image's version is the updater's, 1.10; the controller is taken as in update mode. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include <hidapi/hidapi.h>

#ifndef FW_DEFAULT_VID
#define FW_DEFAULT_VID 0x1209
#endif

enum
{
    ProductId = 0x55,
    ImageVersion = 0x1A,
    ReportSize = 65,
    BlockSize = 16,
    MaxImage = 16 * 1024 * 1024,
    TimeoutMs = 5000,
};

static int (*f_init)(void);
static struct hid_device_info* (*f_enumerate)(unsigned short, unsigned short);
static void (*f_free_enumeration)(struct hid_device_info*);
static hid_device* (*f_open_path)(const char*);
static int (*f_write)(hid_device*, const unsigned char*, size_t);
static int (*f_read_timeout)(hid_device*, unsigned char*, size_t, int);
static void (*f_close)(hid_device*);

static int Bind(void)
{
    const char* path = getenv("FLASHWRIGHT_HID_LIBRARY");
    void* library = dlopen(path && *path ? path : "libhidapi-hidraw.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 0;
    *(void**)&f_init = dlsym(library, "hid_init");
    *(void**)&f_enumerate = dlsym(library, "hid_enumerate");
    *(void**)&f_free_enumeration = dlsym(library, "hid_free_enumeration");
    *(void**)&f_open_path = dlsym(library, "hid_open_path");
    *(void**)&f_write = dlsym(library, "hid_write");
    *(void**)&f_read_timeout = dlsym(library, "hid_read_timeout");
    *(void**)&f_close = dlsym(library, "hid_close");
    return f_init && f_enumerate && f_free_enumeration && f_open_path && f_write && f_read_timeout &&
           f_close && f_init() == 0;
}

/* The controller's path, or NULL. */
static char* Find(void)
{
    char* found = NULL;
    struct hid_device_info* devices = f_enumerate(0, 0);
    for (struct hid_device_info* d = devices; d && !found; d = d->next)
        if (d->vendor_id == FW_DEFAULT_VID && d->product_id == ProductId && d->path)
            found = strdup(d->path);
    f_free_enumeration(devices);
    return found;
}

static hid_device* Open(const char* path)
{
    hid_device* device = f_open_path(path);
    unsigned char input[64];
    /* Whatever a fresh handle holds is read away first. */
    while (device && f_read_timeout(device, input, sizeof input, 0) > 0)
    {
    }
    return device;
}

/* One command and its reply; 1 when the reply answers it. */
static int Exchange(hid_device* device, const unsigned char packet[64], unsigned char reply[64])
{
    unsigned char report[ReportSize] = {0};
    memcpy(report + 1, packet, 64);
    if (f_write(device, report, ReportSize) != ReportSize)
        return 0;
    memset(reply, 0, 64);
    if (f_read_timeout(device, reply, 64, TimeoutMs) <= 0)
        return 0;
    return reply[3] == (unsigned char)(packet[3] + 0x30);
}

static int Command(hid_device* device, unsigned char code, unsigned char reply[64])
{
    unsigned char packet[64] = {0x55, 0x4F, 0x01, code};
    return Exchange(device, packet, reply);
}

static int QueryVersion(hid_device* device, int* version)
{
    unsigned char reply[64];
    if (!Command(device, 0xC4, reply))
        return 0;
    *version = reply[4] == 0xFF ? 0 : reply[4];
    return 1;
}

static int Newer(int device)
{
    return ImageVersion >> 4 != device >> 4 ? ImageVersion >> 4 > device >> 4
                                            : (ImageVersion & 15) > (device & 15);
}

static int Usable(const char* image)
{
    struct stat info;
    return stat(image, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 1 && info.st_size <= MaxImage;
}

static int Update(const char* path, const char* image)
{
    FILE* file = fopen(image, "rb");
    if (!file)
        return 9;
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    const long padded = (size + BlockSize - 1) / BlockSize * BlockSize;
    unsigned char* bytes = malloc((size_t)padded);
    if (!bytes || fread(bytes, 1, (size_t)size, file) != (size_t)size)
        return 9;
    fclose(file);
    memset(bytes + size, 0xFF, (size_t)(padded - size));

    hid_device* device = Open(path);
    unsigned char reply[64];
    int ok = device && Command(device, 0xC1, reply);
    for (long offset = 0; ok && offset < size; offset += BlockSize)
    {
        unsigned char packet[64] = {0x55,
                                    0x4F,
                                    0x01,
                                    0xC2,
                                    (unsigned char)(offset >> 16),
                                    (unsigned char)(offset >> 8),
                                    (unsigned char)offset,
                                    0,
                                    (unsigned char)((offset >> 4) & 3)};
        uint16_t sum = 0;
        memcpy(packet + 9, bytes + offset, BlockSize);
        for (int i = 0; i < BlockSize; ++i)
            sum = (uint16_t)(sum + bytes[offset + i]);
        packet[30] = (unsigned char)(sum >> 8);
        packet[31] = (unsigned char)sum;
        ok = Exchange(device, packet, reply);
    }
    int version = 0;
    ok = ok && QueryVersion(device, &version) && Command(device, 0xC3, reply);
    if (device)
        f_close(device);
    free(bytes);
    return !ok ? 6 : version == ImageVersion ? 0 : 13;
}

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "-RETURN_UPDATE_MODE_STATUS") != 0 && strcmp(argv[1], "-SILENT") != 0))
    {
        fprintf(stderr, "usage: %s -RETURN_UPDATE_MODE_STATUS|-SILENT <image>\n", argv[0]);
        return 64;
    }
    const int silent = strcmp(argv[1], "-SILENT") == 0;
    const char* image = argv[2];
    if (!Bind())
        return 70;
    char* path = Find();
    if (!path)
        return 1;
    hid_device* device = Open(path);
    int version = 0;
    const int queried = device && QueryVersion(device, &version);
    if (device)
        f_close(device);
    if (!queried)
        return 1;
    if (!silent)
        return Usable(image) ? (Newer(version) ? 3 : 2) : 2;
    if (!Usable(image))
        return 9;
    if (!Newer(version))
        return 0;
    /* The updater searches again before it writes. */
    free(path);
    path = Find();
    const int status = path ? Update(path, image) : 6;
    free(path);
    return status;
}
