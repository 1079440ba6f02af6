// The status road through the system's own hidapi, against a hidraw device emulated by umockdev.
#include "ProgramRunner.h"

#include "App/UpdateProcessor.h"
#include "Support/UmockdevScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace apptest;

namespace
{
// DeviceDescription builds this run's umockdev device records, VersionQueryScript its hidraw
// traffic, and RunStatus starts the program under umockdev-run with both attached.
const char* const UmockdevRun = "/usr/bin/umockdev-run";

// A USB controller with one vendor-defined hidraw interface (64-byte input and output reports).
std::string DeviceDescription(uint16_t vendorId, uint16_t productId)
{
    // Upper-case vendor:product for the hid node's directory name, e.g. vendor 0x1234 and product
    // 0x0055 give "1234:0055".
    char ids[64];
    std::snprintf(ids, sizeof ids, "%04X:%04X", vendorId, productId);
    char hidId[64];
    // Bus type 0003 with both ids padded to eight hex digits, e.g. "0003:00001234:00000055".
    std::snprintf(hidId, sizeof hidId, "0003:%08X:%08X", vendorId, productId);
    char idVendor[8], idProduct[8];
    // The sysfs id attributes use four lower-case hex digits, so vendor 0xABCD gives "abcd"; eight
    // bytes hold that and the terminator.
    std::snprintf(idVendor, sizeof idVendor, "%04x", vendorId);
    std::snprintf(idProduct, sizeof idProduct, "%04x", productId);

    // Each record's path extends its parent's, so the hidraw node, hid node, interface and USB
    // device form one chain that can be walked upward from /dev/hidraw0.
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-1";
    const std::string iface = usb + "/1-1:1.0";
    const std::string hid = iface + "/0003:" + ids + ".0001";
    std::string text;
    // The hidraw record names /dev/hidraw0, the node that the ioctl and script files in RunStatus
    // attach to.
    text += "P: " + hid +
            "/hidraw/hidraw0\nN: hidraw0\nE: DEVNAME=/dev/hidraw0\nE: MAJOR=241\nE: MINOR=0\n"
            "E: SUBSYSTEM=hidraw\n\n";
    text += "P: " + hid + "\nE: DRIVER=hid-generic\nE: HID_ID=" + hidId +
            "\nE: HID_NAME=Corvane Controller\nE: HID_PHYS=usb-0000:00:14.0-1/input0\nE: HID_UNIQ=0001\n"
            "E: SUBSYSTEM=hid\n"
            "H: report_descriptor=0600FF0901A10115002600FF7508954009018102954009019102C0\n\n";
    text += "P: " + iface +
            "\nE: DEVTYPE=usb_interface\nE: DRIVER=usbhid\nE: SUBSYSTEM=usb\n"
            "A: bInterfaceNumber=00\nA: bInterfaceClass=03\n\n";
    // The USB device record repeats the ids in lower case, so all three spellings of vendor and
    // product agree for any pair passed in.
    text += "P: " + usb +
            "\nN: bus/usb/001/002\nE: BUSNUM=001\nE: DEVNUM=002\nE: DEVTYPE=usb_device\n"
            "E: SUBSYSTEM=usb\nA: idVendor=" +
            idVendor + "\nA: idProduct=" + idProduct +
            "\nA: bcdDevice=0100\nA: manufacturer=Corvane\nA: product=Controller\nA: serial=0001\n"
            "A: busnum=1\nA: devnum=2\n";
    return text;
}

// The version query as written (report id 0, then the packet) and the controller's answer.
std::string VersionQueryScript(uint8_t version)
{
    // Index 0 is the report id written ahead of the 64-byte packet, so the packet's bytes start at
    // index 1 and everything after them stays zero.
    std::vector<uint8_t> query(65, 0);
    query[1] = 0x55;
    query[2] = 0x4F;
    query[3] = 0x01;
    query[4] = 0xC4;
    // The reply carries no report-id byte; its fourth byte is the query's command byte plus 0x30
    // and its fifth the version under test.
    std::vector<uint8_t> reply(64, 0);
    reply[0] = 0x55;
    reply[1] = 0x4F;
    reply[2] = 0x01;
    reply[3] = 0xC4 + 0x30;
    reply[4] = version;
    // Both lines have delay 0: the program's write must match the query bytes before the reply is
    // offered for reading.
    return "w 0 " + TestSupport::UmockdevScriptBytes(query) + "\nr 0 " +
           TestSupport::UmockdevScriptBytes(reply) + "\n";
}

class UmockdevStatusTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without the tool the whole fixture is skipped rather than failed.
        if (access(UmockdevRun, X_OK) != 0)
            GTEST_SKIP() << "umockdev-run is not installed";
        // Removed so the caller's environment cannot choose the hid library for the program.
        m_runner.UnsetEnv("FLASHWRIGHT_HID_LIBRARY");
        // umockdev preloads its own library ahead of a sanitizer's run time.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Appends to any options the caller set; with none set the value begins with ':'.
        m_runner.SetEnv("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
        // Home, config, runtime and common folders all point into the per-test folder, so whatever
        // the program reads or writes there stays out of the user's own.
        m_runner.SetEnv("HOME", m_temp.Path());
        m_runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "0");
        m_runner.SetEnv("XDG_CONFIG_HOME", m_temp.File("config"));
        m_runner.SetEnv("XDG_RUNTIME_DIR", m_temp.Path());
        m_runner.SetEnv("VX_COMMON_APPDATA", m_temp.File("common"));
        // Creates the file named by -ABSOLUTE_FIRMWARE_FILE_PATH in RunStatus, so the path names
        // an existing file.
        std::ofstream(m_temp.File("image.bin")) << std::string(64, 'x');
        // One recorded answer to the report descriptor size ioctl on /dev/hidraw0.
        std::ofstream(m_temp.File("dev.ioctl")) << "@DEV /dev/hidraw0\nHIDIOCGRDESCSIZE 0 1B000000\n";
    }

    // Rewrites the device and script files on each call, so successive runs share the folder but
    // not the emulated device.
    ProgramResult RunStatus(uint16_t vendorId, uint16_t productId, uint8_t version)
    {
        std::ofstream(m_temp.File("dev.umockdev")) << DeviceDescription(vendorId, productId);
        std::ofstream(m_temp.File("dev.script"), std::ios::binary) << VersionQueryScript(version);
        return m_runner.Run(UmockdevRun, {"-d", m_temp.File("dev.umockdev"), "-i",
                                          "/dev/hidraw0=" + m_temp.File("dev.ioctl"), "-s",
                                          "/dev/hidraw0=" + m_temp.File("dev.script"), "--",
                                          FLASHWRIGHT_PROGRAM, "-RETURN_UPDATE_MODE_STATUS",
                                          "-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("image.bin")});
    }

    TempFolder m_temp;
    ProgramRunner m_runner;
};

TEST_F(UmockdevStatusTest, StatusRoadThroughTheSystemHidLibrary)
{
    const uint16_t vid = FW_DEFAULT_VID;
    const uint16_t pid = LUpdateProcessor::DefaultProductId;

    ProgramResult r = RunStatus(vid, pid, 0x13);
    EXPECT_EQ(3, r.exitStatus) << "image 1.10 over device 1.3\n" << r.output;

    r = RunStatus(vid, pid, 0x1A);
    EXPECT_EQ(2, r.exitStatus) << "image 1.10 over device 1.10\n" << r.output;

    // The emulated controller now has a different product id; the expected 1 is the no-device
    // status, as in StatusNoDevice of UpdateProcessorTest.
    r = RunStatus(vid, pid + 1, 0x13);
    EXPECT_EQ(1, r.exitStatus) << "another product only\n" << r.output;
}

} // namespace
