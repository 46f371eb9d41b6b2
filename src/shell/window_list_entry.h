#pragma once
// The program's entry in the desktop's window list.

// Adds the entry "Corvalin/2" for this process (start-up, once the main window shows).
void AddWindowListEntry();
// Removes the entry, if there is one.
void RemoveWindowListEntry();
