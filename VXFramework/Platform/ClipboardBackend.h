#pragma once

#include <string>

namespace VX::Platform
{

// The system clipboard as the framework's clipboard uses it: one text in UTF-8. User-interface
// thread only.
class IClipboardBackend
{
public:
    virtual ~IClipboardBackend() = default;
    // Offers the text to every program; false when the clipboard can't be taken.
    virtual bool SetText(const std::string& utf8) = 0;
    // Takes the clipboard with no text on it (an object that stays inside the program).
    virtual bool SetEmpty() = 0;
    // True when a non-empty text is offered.
    virtual bool HasText() = 0;
    // The offered text; false when it can't be read.
    virtual bool GetText(std::string& utf8) = 0;
};

// The window system's clipboard (starts the video system on first use); null without a display.
IClipboardBackend* GetClipboardBackend();

} // namespace VX::Platform
