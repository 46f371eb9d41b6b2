/*
 * Supplies the constant 1 that Run adds to its steps.
 */
#include "platform/base.h"

int Base() { return 1; }
