#pragma once

#include <map>
#include <string>
#include <vector>

namespace TestSupport
{

// Strings as execve takes them: a pointer to each, then a null. Built before fork, so the child
// touches no allocator.
class ExecStrings
{
public:
    explicit ExecStrings(std::vector<std::string> items) : m_items(std::move(items))
    {
        for (std::string& item : m_items)
            m_pointers.push_back(item.data());
        m_pointers.push_back(nullptr);
    }
    // An environment as NAME=value entries.
    static std::vector<std::string> Environment(const std::map<std::string, std::string>& env)
    {
        std::vector<std::string> entries;
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        return entries;
    }
    ExecStrings(const ExecStrings&) = delete;
    ExecStrings& operator=(const ExecStrings&) = delete;

    char* const* Get() const { return m_pointers.data(); }
    size_t Count() const { return m_items.size(); }

private:
    std::vector<std::string> m_items;
    std::vector<char*> m_pointers;
};

} // namespace TestSupport
