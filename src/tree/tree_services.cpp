/*
 * Holds one program-wide table of callbacks, replaced whole and read by reference.
 */
#include "tree/tree_services.h"

namespace {

TreeServices g_services;

}  // namespace

void SetTreeServices(const TreeServices& services) { g_services = services; }

const TreeServices& CurrentTreeServices() { return g_services; }
