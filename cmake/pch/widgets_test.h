// Precompiled for test programs of windows.
#pragma once

#include "widgets.h"

#include <gtest/gtest.h>
