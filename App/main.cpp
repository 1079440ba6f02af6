#include "App/Application.h"
#include "VXFramework/Application/MFCFrameworkApp.h"

int main(int argc, char** argv)
{
    return VX::FrameworkWinMain<LApplication>(argc, argv);
}
