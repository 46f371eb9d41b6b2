/*
 * Declares the step runner that RunJob calls and that can call RunJob back.
 */
#pragma once
int Run(int steps);
