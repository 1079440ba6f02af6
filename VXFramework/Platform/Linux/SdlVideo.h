#pragma once

namespace VX::Platform
{

// Starts SDL's video system once, on the user-interface thread, with text input off (a text entry turns it
// on) and SDL's own signal handlers off (the program's termination handling stays in charge). False without a
// display or when SDL can't start; the silent roads never call it.
bool EnsureSdlVideo();
// Ends the video system (windows, cursors and clipboard go with it).
void ShutdownSdlVideo();

} // namespace VX::Platform
