#pragma once

// The pressed-key words live with KeyCode; this name stays for the files that still include it.
#include "VXFramework/Application/KeyWords.h"
