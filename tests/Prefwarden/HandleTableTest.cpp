/*
 * Stresses one shared handle from four writer threads while a fifth thread keeps opening, saving
 * and closing another file, then reopens both files to prove that no change was lost. Writers save
 * every 25th key, so saves overlap with sets. Failures are counted in an atomic and checked only
 * after every thread has joined.
 */
#include "PrefwardenLibrary.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{

TEST_F(PrefwardenTest, ConcurrentCallsKeepEveryChange)
{
    int32_t shared = Open("Shared.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 150;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                std::string section = "T" + std::to_string(t) + "/";
                for (int k = 0; k < kKeys; ++k)
                {
                    std::string key = section + "k" + std::to_string(k);
                    // Thread 2 at k=7 writes key T2/k7 with 2007, so each of the 600 keys has its
                    // own value to check after reload.
                    if (m_lib->SetIniValueInt(shared, key.c_str(), t * 1000 + k) != PW_OK)
                        ++failures;
                    if (k % 25 == 0 && m_lib->WriteIniFile(shared) != PW_OK)
                        ++failures;
                }
            });
    // Meanwhile other files come and go; their stale handles must fail cleanly.
    threads.emplace_back(
        [&]
        {
            for (int i = 0; i < 100; ++i)
            {
                int32_t h = 0;
                if (m_lib->OpenIniFile(PathOf("Other.ini").c_str(), "1", "P", &h) != PW_OK ||
                    m_lib->SetIniValueInt(h, "i", i) != PW_OK || m_lib->CloseIniFile(h, 1) != PW_OK ||
                    m_lib->SetIniValueInt(h, "i", i) != PW_E_HANDLE)
                    ++failures;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(m_lib->CloseIniFile(shared, 1), PW_OK);

    shared = Open("Shared.ini");
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
        {
            int32_t value = -1;
            std::string key = "T" + std::to_string(t) + "/k" + std::to_string(k);
            ASSERT_EQ(m_lib->GetIniValueInt(shared, key.c_str(), -1, &value), PW_OK) << key;
            ASSERT_EQ(value, t * 1000 + k) << key;
        }
    int32_t other = Open("Other.ini");
    int32_t last = -1;
    EXPECT_EQ(m_lib->GetIniValueInt(other, "i", -1, &last), PW_OK);
    // The last of the 100 rounds stored 99 and saved it on close.
    EXPECT_EQ(last, 99);
}

} // namespace
