#pragma once
// Every text the message line shows, with its level and time, for scripts and for users who
// want to read back what the line said: written when CORVALIN_LOG names a file.

// level: "error", "warning", "info" or "status". Blank texts are not written.
void LogMessageLine(const char* level, const char* text);
// Reads CORVALIN_LOG again (tests change it).
void ReopenMessageLog();
