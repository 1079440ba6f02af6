/* A tiny HID library for the engine's tests: one controller in update mode that answers the
 * version query, with one stale input report waiting on every fresh handle. */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <hidapi/hidapi.h>

struct hid_device_
{
    unsigned char queue[4][64];
    int count;
};

static char fake_path[] = "fake/vid_1209&pid_0055";

int hid_init(void)
{
    return 0;
}

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    struct hid_device_info* info = calloc(1, sizeof *info);
    info->path = fake_path;
    info->vendor_id = 0x1209;
    info->product_id = 0x0055;
    info->release_number = 0x0100;
    info->interface_number = -1;
    return info;
}

void hid_free_enumeration(struct hid_device_info* devices)
{
    free(devices);
}

static void queue_reply(hid_device* device, unsigned char code, unsigned char version)
{
    if (device->count >= 4)
        return;
    unsigned char* reply = device->queue[device->count++];
    memset(reply, 0, 64);
    reply[0] = 0x55;
    reply[1] = 0x4F;
    reply[2] = 0x01;
    reply[3] = code;
    reply[4] = version;
}

hid_device* hid_open_path(const char* path)
{
    hid_device* device = calloc(1, sizeof *device);
    /* Left over from before: a version reply that is not the answer to anything asked now. */
    queue_reply(device, 0xF4, 0x99);
    return device;
}

int hid_write(hid_device* device, const unsigned char* data, size_t length)
{
    if (length != 65 || data[0] != 0)
        return -1;
    if (data[1] == 0x55 && data[2] == 0x4F && data[3] == 0x01 && data[4] == 0xC4)
        queue_reply(device, 0xF4, 0x21);
    return (int)length;
}

#ifndef FAKEHID_OMIT_READ_TIMEOUT
int hid_read_timeout(hid_device* device, unsigned char* data, size_t length, int milliseconds)
{
    if (device->count == 0)
        return 0;
    size_t n = length < 64 ? length : 64;
    memcpy(data, device->queue[0], n);
    memmove(device->queue[0], device->queue[1], sizeof device->queue[0] * 3);
    --device->count;
    return (int)n;
}
#endif

void hid_close(hid_device* device)
{
    free(device);
}
