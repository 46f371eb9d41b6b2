/*
 * Declares the lowest value the other layers build on, without including anything.
 */
#pragma once
int Base();
