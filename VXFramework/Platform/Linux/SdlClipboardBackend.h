#pragma once

#include "VXFramework/Platform/ClipboardBackend.h"

namespace VX::Platform
{

// The clipboard through SDL: one UTF-8 text, served to other programs while this one owns it.
class SdlClipboardBackend : public IClipboardBackend
{
public:
    bool SetText(const std::string& utf8) override;
    bool SetEmpty() override;
    bool HasText() override;
    bool GetText(std::string& utf8) override;
};

} // namespace VX::Platform
