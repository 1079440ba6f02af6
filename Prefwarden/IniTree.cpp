/*
 * Holds the settings tree and its limits. Each node owns its children through a sorted map of
 * unique_ptr. FindOrCreate counts every node it creates in m_nodeCount, not counting the root,
 * against PW_MAX_NODES, and checks the whole path before creating any of it. SplitPath and
 * IsValidName define the names the tree accepts, and the parser uses the same name check.
 */
#include "Prefwarden/IniTree.h"

#include "Prefwarden/Prefwarden.h"

namespace prefwarden
{

void IniTree::Node::SetValue(std::string text)
{
    kind = Kind::Value;
    value = std::move(text);
    // Items are dropped so that a node is never both a value and an array. Children stay.
    items.clear();
}

void IniTree::Node::MakeArray()
{
    // An existing array keeps its items; callers that want to replace them clear them themselves.
    if (kind == Kind::Array)
        return;
    kind = Kind::Array;
    value.clear();
    items.clear();
}

bool IniTree::IsValidName(std::string_view name)
{
    return !name.empty() && name.size() <= PW_MAX_NAME_LENGTH && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

int32_t IniTree::SplitPath(const char* text, bool allowEmpty, Path& names)
{
    names.clear();
    if (text == nullptr)
        return allowEmpty ? PW_OK : PW_E_ARG;
    std::string_view rest(text);
    if (rest.empty())
        return allowEmpty ? PW_OK : PW_E_ARG;
    // Bounded before splitting so a huge path costs nothing.
    if (rest.size() > (PW_MAX_NAME_LENGTH + 1) * PW_MAX_PATH_DEPTH)
        return PW_E_ARG;
    for (;;)
    {
        std::size_t slash = rest.find('/');
        std::string_view name = rest.substr(0, slash);
        // The depth is checked before adding a name, so at most PW_MAX_PATH_DEPTH names pass.
        if (!IsValidName(name) || names.size() == PW_MAX_PATH_DEPTH)
            return PW_E_ARG;
        names.emplace_back(name);
        if (slash == std::string_view::npos)
            return PW_OK;
        rest.remove_prefix(slash + 1);
    }
}

const IniTree::Node* IniTree::Find(const Path& names) const
{
    const Node* node = &m_root;
    for (const std::string& name : names)
    {
        auto it = node->children.find(name);
        if (it == node->children.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

IniTree::Node* IniTree::Find(const Path& names)
{
    return const_cast<Node*>(static_cast<const IniTree*>(this)->Find(names));
}

IniTree::Node* IniTree::FindOrCreate(const Path& names)
{
    Node* node = &m_root;
    std::size_t depth = 0;
    for (; depth < names.size(); ++depth)
    {
        auto it = node->children.find(names[depth]);
        if (it == node->children.end())
            break;
        node = it->second.get();
    }
    std::size_t missing = names.size() - depth;
    // Only the missing tail counts. It is created whole or not at all, so a failure leaves no
    // half-built path.
    if (m_nodeCount + missing > PW_MAX_NODES)
        return nullptr;
    for (; depth < names.size(); ++depth)
    {
        auto child = std::make_unique<Node>();
        Node* created = child.get();
        node->children.emplace(names[depth], std::move(child));
        ++m_nodeCount;
        node = created;
    }
    return node;
}

} // namespace prefwarden
