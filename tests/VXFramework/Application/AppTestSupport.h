#pragma once

#include "Support/FakeClock.h"
