#pragma once
// The program from its first step to its last: records, program directory, settings, the main
// frame with its panes, the start-up threads, the message loop and the teardown.
struct FileWindowData;

// Runs the program; the exit status is 0 in every case.
int RunProgram(int argc, char** argv);
// Up to two start directories from the command line (further arguments are ignored): native
// paths become drive form, the first character is upper-cased, a path too long for the
// window's field is refused (the window then opens in the program directory).
void StoreCommandLinePaths(int argc, char** argv, FileWindowData* window1, FileWindowData* window2);
void RemoveWindowListEntry();
