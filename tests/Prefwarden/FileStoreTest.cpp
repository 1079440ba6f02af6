#include "PrefwardenLibrary.h"

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int kKeys = 24;

// Two whole versions of a large file, different in every value and in length.
std::string VersionValue(char tag, int key)
{
    return std::string(tag == 'A' ? 100000 : 90001, tag) + std::to_string(key);
}

void Fill(const PrefwardenLibrary& lib, int32_t handle, char tag)
{
    for (int key = 0; key < kKeys; ++key)
        lib.SetIniValueStr(handle, ("Data/k" + std::to_string(key)).c_str(), VersionValue(tag, key).c_str());
    lib.SetIniValueStr(handle, "Tag", std::string(1, tag).c_str());
}

// Empty when the file holds one whole version, else what is wrong with it.
std::string WholeVersionProblem(const PrefwardenLibrary& lib, const std::string& path)
{
    int32_t handle = 0;
    if (lib.OpenIniFile(path.c_str(), "1_0_0", "Flashwright", &handle) != PW_OK)
        return "the file does not open";
    std::string problem;
    std::optional<std::string> tag = lib.Value(handle, "Tag");
    if (tag != "A" && tag != "B")
        problem = "no version tag";
    for (int key = 0; key < kKeys && problem.empty(); ++key)
        if (lib.Value(handle, "Data/k" + std::to_string(key)) != VersionValue((*tag)[0], key))
            problem = "key " + std::to_string(key) + " is not from version " + *tag;
    lib.CloseIniFile(handle, 0);
    return problem;
}

TEST_F(PrefwardenTest, ReadersAndKilledSavesSeeTheOldOrTheNewFileWhole)
{
    const std::string path = PathOf("Kill.ini");
    int32_t handle = Open("Kill.ini");
    Fill(*m_lib, handle, 'A');
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);

    for (int savesBeforeKill : {1, 2, 3, 5})
    {
        SCOPED_TRACE(savesBeforeKill);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // Saves alternating versions as fast as it can and reports each finished save.
            close(fds[0]);
            int32_t h = 0;
            if (m_lib->OpenIniFile(path.c_str(), "1_0_0", "Flashwright", &h) != PW_OK)
                _exit(2);
            for (int round = 0;; ++round)
            {
                Fill(*m_lib, h, round % 2 ? 'A' : 'B');
                char done = 's';
                if (m_lib->WriteIniFile(h) != PW_OK || write(fds[1], &done, 1) != 1)
                    _exit(3);
            }
        }
        close(fds[1]);

        // Read the file over and over while the child saves; every reading must be whole.
        std::string problem;
        int saves = 0;
        bool childAlive = true;
        while (saves < savesBeforeKill && childAlive && problem.empty())
        {
            problem = WholeVersionProblem(*m_lib, path);
            pollfd progress{fds[0], POLLIN, 0};
            if (poll(&progress, 1, 0) > 0)
            {
                char done = 0;
                childAlive = read(fds[0], &done, 1) == 1;
                saves += childAlive ? 1 : 0;
            }
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(fds[0]);
        ASSERT_TRUE(childAlive) << "the saving child stopped early";
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(problem, "") << "while saving";
        EXPECT_EQ(WholeVersionProblem(*m_lib, path), "") << "after the kill";
    }
}

TEST_F(PrefwardenTest, PathsThatAreNotRegularFilesDoNotOpen)
{
    std::filesystem::create_directory(m_dir / "folder.ini");
    ASSERT_EQ(mkfifo(PathOf("fifo.ini").c_str(), 0600), 0);
    WriteFile(PathOf("plain"), "A=1\n");
    for (const char* name : {"folder.ini", "fifo.ini", "plain/inside.ini"})
    {
        int32_t handle = 9;
        // A FIFO with no writer would block a plain open; it must fail at once instead.
        EXPECT_EQ(m_lib->OpenIniFile(PathOf(name).c_str(), "1", "P", &handle), PW_E_IO) << name;
        EXPECT_EQ(handle, 0) << name;
    }
}

// A file too large to read is left as it is: opening it empty would let the next save replace
// settings that are merely too large to read with almost nothing.
TEST_F(PrefwardenTest, OversizedFilesDoNotOpenAndAreNeverWrittenOver)
{
    std::string big;
    while (big.size() <= PW_MAX_FILE_SIZE)
        big += "Key=some value\n";
    WriteFile(PathOf("Big.ini"), big);
    int32_t handle = 9;
    EXPECT_EQ(m_lib->OpenIniFile(PathOf("Big.ini").c_str(), "1", "P", &handle), PW_E_IO);
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(ReadFile(PathOf("Big.ini")) == big);

    // One byte less than the limit still opens.
    big.resize(PW_MAX_FILE_SIZE);
    big.back() = '\n';
    WriteFile(PathOf("Big.ini"), big);
    handle = Open("Big.ini");
    EXPECT_NE(handle, 0);
    EXPECT_EQ(m_lib->Value(handle, "Key"), "some value");
}

TEST_F(PrefwardenTest, SavesStayWithinTheLimit)
{
    int32_t handle = Open("Big.ini");
    // Five values of the largest size make a file the library could not read back.
    std::string value(PW_MAX_VALUE_SIZE, 'v');
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(m_lib->SetIniValueStr(handle, ("V" + std::to_string(i)).c_str(), value.c_str()), PW_OK);
    EXPECT_EQ(m_lib->WriteIniFile(handle), PW_E_LIMIT);
    EXPECT_FALSE(std::filesystem::exists(PathOf("Big.ini")));

    ASSERT_EQ(m_lib->SetIniValueStr(handle, "V3", "small"), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueStr(handle, "V4", "small"), PW_OK);
    EXPECT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    handle = Open("Big.ini");
    EXPECT_TRUE(m_lib->Value(handle, "V2") == value);
    EXPECT_EQ(m_lib->Value(handle, "V4"), "small");
}

// Killed saves leave their temporary files; the next save of the file removes those of writers
// that no longer run, and nothing else.
TEST_F(PrefwardenTest, ASaveRemovesTheTemporaryFilesOfKilledSaves)
{
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(getppid());

    struct Case
    {
        std::string name;
        bool removed;
    };
    std::vector<Case> cases = {
        {".Save.ini.tmp" + dead + "-0", true},   {".Save.ini.tmp" + dead + "-17", true},
        {".Save.ini.tmp" + alive + "-0", false}, // its writer may still rename it
        {".Save.ini.tmp" + dead + "-", false},   // not what a save names its file
        {".Save.ini.tmp" + dead + "-1x", false}, {".Save.ini.tmp-1", false},
        {".Other.ini.tmp" + dead + "-0", false}, // another file's
        {"Save.ini.tmp" + dead + "-0", false},
    };
    for (const Case& c : cases)
        WriteFile(PathOf(c.name), "A=1\n");
    // A link by that name is not followed, and its target stays.
    WriteFile(PathOf("target"), "kept");
    ASSERT_EQ(symlink(PathOf("target").c_str(), PathOf(".Save.ini.tmp" + dead + "-5").c_str()), 0);
    cases.push_back({".Save.ini.tmp" + dead + "-5", false});
    cases.push_back({"target", false});
    // Another user's file is not ours to remove (only root can make one here).
    if (geteuid() == 0)
    {
        const std::string foreign = ".Save.ini.tmp" + dead + "-9";
        WriteFile(PathOf(foreign), "A=1\n");
        ASSERT_EQ(chown(PathOf(foreign).c_str(), 65534, 65534), 0);
        cases.push_back({foreign, false});
    }

    int32_t handle = Open("Save.ini");
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "A", 2), PW_OK);
    ASSERT_EQ(m_lib->WriteIniFile(handle), PW_OK);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::is_symlink(PathOf(c.name)) || std::filesystem::exists(PathOf(c.name)),
                  !c.removed)
            << c.name;
    EXPECT_EQ(ReadFile(PathOf("target")), "kept");
}

TEST_F(PrefwardenTest, SavingKeepsTheFileModeAndLeavesNoTemporaryFiles)
{
    WriteFile(PathOf("Mode.ini"), "A=1\n");
    ASSERT_EQ(chmod(PathOf("Mode.ini").c_str(), 0640), 0);
    mode_t oldMask = umask(022);
    int32_t existing = Open("Mode.ini");
    int32_t created = Open("New.ini");
    ASSERT_EQ(m_lib->SetIniValueInt(existing, "A", 2), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueInt(created, "A", 2), PW_OK);
    EXPECT_EQ(m_lib->WriteIniFile(existing), PW_OK);
    EXPECT_EQ(m_lib->WriteIniFile(created), PW_OK);
    umask(oldMask);

    struct stat st
    {
    };
    ASSERT_EQ(stat(PathOf("Mode.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(PathOf("New.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mode.ini", "New.ini"}));
}

} // namespace
