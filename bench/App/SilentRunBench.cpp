// Whole silent runs of the built program against the simulated controller (no latency): time and
// peak memory per MiB of image, for 1, 4 and 16 MiB. Both must stay flat as the image grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

struct Folder
{
    Folder()
    {
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a writable
        // array and not a string literal.
        char pattern[] = "/tmp/fw_silent_bench_XXXXXX";
        path = mkdtemp(pattern);
        for (const char* sub : {"run", "config", "common"})
            mkdir((path + "/" + sub).c_str(), 0700);
    }
    // The folder, with the image, scenario and everything the program wrote under it, is removed
    // through the shell when the benchmark function returns.
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// One benchmark case per image size: state.range(0) is the image size in MiB, and each of the
// three iterations is one complete run of the program.
void SilentRun(benchmark::State& state)
{
    const size_t mib = size_t(state.range(0));
    Folder folder;
    const std::string image = folder.path + "/image.bin";
    {
        // The size in bytes is mib shifted by 20, e.g. 4 becomes 4194304; the block around this
        // frees the buffer before any run starts.
        std::vector<char> bytes(mib << 20);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + (i >> 4));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program ever reads the file.
        std::ofstream(image, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        std::ofstream(folder.path + "/scenario")
            << "vendor_id = " << FW_DEFAULT_VID
            << "\nproduct_id = 0x55\nversion = 0x13\nversion_after = 0x1a\n";
    }
    // Only these variables reach the program: the HID library is replaced by the simulator, and
    // its runtime, config, common data and home all point into the temporary folder.
    std::vector<std::string> env = {
        "FLASHWRIGHT_HID_LIBRARY=" FW_FWSIM_LIBRARY,    "FWSIM_SCENARIO=" + folder.path + "/scenario",
        "XDG_RUNTIME_DIR=" + folder.path + "/run",      "XDG_CONFIG_HOME=" + folder.path + "/config",
        "VX_COMMON_APPDATA=" + folder.path + "/common", "HOME=" + folder.path};
    // The pointers point into the strings of env, so env must stay alive and unchanged for every
    // spawn below.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = FW_PROGRAM;
    std::string silent = "-SILENT";
    std::string path = "-ABSOLUTE_FIRMWARE_FILE_PATH=" + image;
    char* argv[] = {program.data(), silent.data(), path.data(), nullptr};

    long peakKb = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        // posix_spawn reports failure through its return value as an error number, not through -1
        // and errno.
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        {
            state.SkipWithError("the program cannot be started");
            return;
        }
        int status = 0;
        rusage usage{};
        // wait4 both reaps the child and fills usage with that child's own resource use, which is
        // where the peak memory comes from.
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the silent run did not succeed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // On Linux ru_maxrss is in kilobytes; the largest of the iterations is kept.
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    // The program's whole run, start-up included; the peak is the program's own (the simulated
    // controller inside it keeps a copy of the flash).
    state.counters["ms_per_mib"] = seconds * 1000.0 / double(state.iterations()) / double(mib);
    state.counters["peak_mb"] = double(peakKb) / 1024.0;
    state.counters["peak_mb_per_mib"] = double(peakKb) / 1024.0 / double(mib);
}

// Real time is used because the work happens in another process, which the benchmark's own CPU
// timer would not see.
BENCHMARK(SilentRun)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
