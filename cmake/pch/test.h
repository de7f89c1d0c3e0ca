// Precompiled for test programs without Qt Widgets.
#pragma once

#include "standard.h"

#include <gtest/gtest.h>
