#include "App/Application.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"

int main(int argc, char** argv)
{
    // The factory reads the built-in skins and string tables at start-up; the application object
    // then holds it.
    const VX::RCPtr<VX::LControlFactory> factory = LApplication::CreateControlFactory();
    return VX::FrameworkWinMain<LApplication>(argc, argv, -1, factory);
}
