#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace prefwarden
{

// The settings of one file: a tree of named nodes, each holding a value, an array or nothing.
class IniTree
{
public:
    struct Node
    {
        enum class Kind
        {
            None,
            Value,
            Array
        };
        Kind kind = Kind::None;
        std::string value;
        std::vector<std::string> items;
        // Sorted, so listings do not depend on the order keys were added or read.
        std::map<std::string, std::unique_ptr<Node>> children;

        void SetValue(std::string text);
        void MakeArray();
    };

    using Path = std::vector<std::string>;

    // PW_OK, or PW_E_ARG for a NULL or malformed path (an empty one only when allowEmpty).
    static int32_t SplitPath(const char* text, bool allowEmpty, Path& names);
    static bool IsValidName(std::string_view name);

    const Node& Root() const { return m_root; }
    const Node* Find(const Path& names) const;
    Node* Find(const Path& names);
    // Null when the node budget would be exceeded; then nothing is created.
    Node* FindOrCreate(const Path& names);

private:
    Node m_root;
    std::size_t m_nodeCount = 0;
};

} // namespace prefwarden
