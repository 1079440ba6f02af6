#include "Launcher/Common/CommandText.h"
#include "Launcher/Common/Oxbrim.h"

COxbrim theApp;

int main(int argc, char** argv)
{
    return theApp.InitInstance(JoinCommandLine(argc, argv));
}
