#pragma once
// Header-only and plain: what it declares it defines.
#include "platform/base.h"

enum class Kind { One, Two };
inline int KindCount() { return 2; }
