/*
 * Helpers shared by the skin and string-table tests. They provide a throwaway folder for document
 * files, and conversions between std::string and String through UTF-8.
 */
#pragma once

#include "VXFramework/ControlBase/Skin/ControlFactory.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace VX::Test
{

// A private folder removed with everything in it at the end of the test.
class SkinTempFolder
{
public:
    SkinTempFolder()
    {
        char pattern[] = "/tmp/skintest.XXXXXX";
        // mkdtemp replaces the XXXXXX in place and returns null on failure. The path then stays
        // empty, and the destructor removes nothing.
        const char* made = ::mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~SkinTempFolder()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    SkinTempFolder(const SkinTempFolder&) = delete;
    SkinTempFolder& operator=(const SkinTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string file = m_path + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned. Binary mode writes the bytes unchanged.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::string m_path;
};

inline String Wide(const std::string& utf8)
{
    return String(utf8.c_str());
}

inline VXRESULT ParseSkin(LControlFactory& factory, const std::string& xml)
{
    return factory.ParseXML(xml.data(), xml.size());
}

inline std::string Narrow(const String& text)
{
    return text.ToUTF8().GetData();
}

} // namespace VX::Test
