// The windowless roads as whole processes, against the C floor (bench/Floor) doing the same
// exchange through the same simulated controller: a status query (-RETURN_UPDATE_MODE_STATUS) with
// a 16-byte and a 16 MiB image, so that a cost that grows with the image shows, and a silent update
// of a 1 MiB image (-SILENT). Each pair must leave a byte-identical transcript and the same exit
// status, checked before any timing; then both run alternately (which goes first alternates too),
// and the medians of wall time and peak memory (wait4), with their ranges, are printed with the
// ratios against the goals. The verdict is the median of each pair's time ratio, and it speaks only
// when that median's 95% interval lies on one side of the goal (bench/Support/Figures.h). Both are
// started from a small helper process (bench/Support/ChildSpawner.h), so each peak is the child's own.
//
//   bench_startup [runs per program, default 21] [the updater to time, default the one built here]
#include "bench/Support/ChildSpawner.h"
#include "bench/Support/Figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct Run
{
    int status = -1;
    double ms = 0.0;
    double peakMb = 0.0;
};

struct Road
{
    const char* name;
    const char* option;
    const char* image; // in the bench's folder
    double goal;
};

std::string g_folder;
BenchSupport::ChildSpawner* g_spawner = nullptr;
std::string g_program = FW_PROGRAM;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One whole process: spawn, wait, wall time and peak resident memory.
Run Spawn(const std::string& program, const Road& road, const std::string& transcript)
{
    std::vector<std::string> env = {"FLASHWRIGHT_HID_LIBRARY=" FW_FWSIM_LIBRARY,
                                    "FWSIM_SCENARIO=" + g_folder + "/scenario",
                                    "XDG_RUNTIME_DIR=" + g_folder + "/run",
                                    "XDG_CONFIG_HOME=" + g_folder + "/config",
                                    "VX_COMMON_APPDATA=" + g_folder + "/common",
                                    "HOME=" + g_folder,
                                    "PATH=/usr/bin:/bin"};
    if (!transcript.empty())
        env.push_back("FWSIM_TRANSCRIPT=" + transcript);
    const std::string path = g_folder + "/" + road.image;
    const std::string image = program == FW_FLOOR ? path : "-ABSOLUTE_FIRMWARE_FILE_PATH=" + path;
    Run run;
    const BenchSupport::ChildSpawner::Result r = g_spawner->Run({program, road.option, image}, env);
    if (!r.started || (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 127))
    {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        std::exit(2);
    }
    run.ms = r.Ms();
    run.status = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : 128 + WTERMSIG(r.status);
    run.peakMb = double(r.peakKb) / 1024.0;
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// "lowest-highest" of the values.
std::string Range(const std::vector<double>& values, const char* format)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[64];
    const std::string both = std::string(format) + "-" + format;
    std::snprintf(text, sizeof text, both.c_str(), *low, *high);
    return text;
}

void WriteImage(const std::string& path, size_t size)
{
    std::vector<char> bytes(size);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + (i >> 4));
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::ChildSpawner spawner;
    if (!spawner.Ready())
        return 2;
    g_spawner = &spawner;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    if (argc > 2)
        g_program = argv[2];
    char pattern[] = "/tmp/fw_startup_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 2;
    g_folder = pattern;
    for (const char* sub : {"run", "config", "common"})
        mkdir((g_folder + "/" + sub).c_str(), 0700);
    WriteImage(g_folder + "/small.bin", 16);
    WriteImage(g_folder + "/1mib.bin", size_t(1) << 20);
    WriteImage(g_folder + "/16mib.bin", size_t(16) << 20);
    std::ofstream(g_folder + "/scenario")
        << "vendor_id = " << FW_DEFAULT_VID << "\nproduct_id = 0x55\nversion = 0x13\nversion_after = 0x1a\n";

    const Road roads[] = {
        {"-RETURN_UPDATE_MODE_STATUS 16 B, whole process", "-RETURN_UPDATE_MODE_STATUS", "small.bin", 1.5},
        {"-RETURN_UPDATE_MODE_STATUS 16 MiB, whole process", "-RETURN_UPDATE_MODE_STATUS", "16mib.bin", 1.5},
        {"-SILENT 1 MiB, whole process", "-SILENT", "1mib.bin", 1.3}};
    int failures = 0;
    std::printf("%s against %s, %d runs of each per road, alternating; medians, ranges below\n",
                g_program.c_str(), FW_FLOOR, runs);
    std::printf("(%s at the start)\n", BenchSupport::Machine().c_str());
    std::printf("(a child that does nothing, /bin/true, peaks at %.1f MB when started this way)\n\n",
                double(spawner.PeakOfNothing()) / 1024.0);
    std::printf("%-50s %10s %9s %10s %9s %8s %8s %6s\n", "road", "us ms", "us MB", "floor ms", "floor MB",
                "time x", "RSS x", "goal");
    for (const Road& road : roads)
    {
        // The same exchange, byte for byte, and the same answer.
        const std::string ours = g_folder + "/ours.transcript", floor = g_folder + "/floor.transcript";
        const Run a = Spawn(g_program, road, ours);
        const Run b = Spawn(FW_FLOOR, road, floor);
        const std::string ta = Read(ours), tb = Read(floor);
        if (a.status != b.status || ta != tb || ta.empty())
        {
            std::printf(
                "%-50s the floor does not do the same exchange (status %d against %d, transcripts %s)\n",
                road.name, a.status, b.status, ta == tb ? "equal" : "differ");
            ++failures;
            continue;
        }
        // Each pair's own time ratio too: its range shows how far the load moved the verdict.
        std::vector<double> usMs, usMb, floorMs, floorMb, pairRatios;
        for (int i = 0; i < runs; ++i)
        {
            Run x, y;
            if (i % 2 == 0)
            {
                x = Spawn(g_program, road, "");
                y = Spawn(FW_FLOOR, road, "");
            }
            else
            {
                y = Spawn(FW_FLOOR, road, "");
                x = Spawn(g_program, road, "");
            }
            if (x.status != a.status || y.status != b.status)
            {
                std::printf("%-50s a run ended with another status (%d, %d)\n", road.name, x.status,
                            y.status);
                ++failures;
                break;
            }
            usMs.push_back(x.ms);
            usMb.push_back(x.peakMb);
            floorMs.push_back(y.ms);
            floorMb.push_back(y.peakMb);
            pairRatios.push_back(x.ms / y.ms);
        }
        if (usMs.size() != size_t(runs))
            continue;
        const double timeRatio = Median(usMs) / Median(floorMs);
        const double rssRatio = Median(usMb) / Median(floorMb);
        const BenchSupport::Summary pairs = BenchSupport::Summarise(pairRatios);
        std::printf("%-50s %10.2f %9.1f %10.2f %9.1f %7.2fx %7.2fx %5.2fx %s\n", road.name, Median(usMs),
                    Median(usMb), Median(floorMs), Median(floorMb), timeRatio, rssRatio, road.goal,
                    BenchSupport::Verdict(pairs, road.goal, true).c_str());
        std::printf("%-50s ranges: us %s ms, %s MB; floor %s ms, %s MB; time x of each pair %s (median %.2f, "
                    "95%% interval %s)\n",
                    "", Range(usMs, "%.2f").c_str(), Range(usMb, "%.1f").c_str(),
                    Range(floorMs, "%.2f").c_str(), Range(floorMb, "%.1f").c_str(),
                    Range(pairRatios, "%.2f").c_str(), pairs.median, pairs.IntervalText().c_str());
    }
    std::printf("(%s at the end)\n", BenchSupport::Machine().c_str());
    std::system(("rm -rf '" + g_folder + "'").c_str());
    return failures ? 1 : 0;
}
