/*
 * Declares the call that runs a job and returns its result.
 */
#pragma once
#include "core/kinds.h"

int RunJob(Kind kind);
