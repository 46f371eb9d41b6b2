#pragma once
// The message line's four levels, the interactive message box and the small helpers every
// subsystem uses. Callable from any thread.
#include <cstdint>

#include "platform/os2types.h"
#include "platform/pm.h"
#include "resources/message_ids.h"


// Box styles.
constexpr USHORT BOX_ERROR = 71;    // Enter, error icon
constexpr USHORT BOX_WARNING = 39;  // Enter, warning icon
constexpr USHORT BOX_YESNO = 20;    // Yes/No, question icon
constexpr USHORT BOX_OK = 16;       // Ok, information icon
// Box results.
constexpr USHORT MBID_OK = 1;
constexpr USHORT MBID_CANCEL = 2;
constexpr USHORT MBID_YES = 6;
constexpr USHORT MBID_NO = 7;
constexpr USHORT MBID_ENTER = 9;
constexpr USHORT MBID_ERROR = 0xFFFF;
// ShowMessageBox: the alarm sounds with the box or not.
constexpr bool BOX_ALARM = true;
constexpr bool BOX_NO_ALARM = false;

// ReportError: the error beeps first or not, and how long the line keeps it, in message delays.
constexpr bool ERROR_BEEP = true;
constexpr bool ERROR_NO_BEEP = false;
constexpr USHORT ERROR_HOLD_SHORT = 1;
constexpr USHORT ERROR_HOLD = 2;
constexpr USHORT ERROR_HOLD_LONG = 3;

constexpr USHORT MESSAGE_LINE_TIMER = 12;

void ReportError(USHORT id, bool beep, USHORT factor);
void ReportWarning(USHORT id);
void ReportInfo(USHORT id);
void ReportStatus(USHORT id);
// The same levels for a text of the caller's own (at most 127 bytes kept): the text goes into
// the level's buffer under the reporting lock, so that no other thread's report can overwrite
// it before it is shown. Prefer these to writing the buffer and reporting id 0.
void ReportErrorText(const char* text, bool beep, USHORT factor);
void ReportWarningText(const char* text);
void ReportInfoText(const char* text);
void ReportStatusText(const char* text);
USHORT ShowMessageBox(USHORT id, USHORT style, bool alarm);
// The same box for a text of the caller's own (a message of the table with a name put in it).
USHORT ShowMessageBoxText(const char* text, USHORT style, bool alarm);
void ClearMessageLine();
// Puts a text on the line without a level flag or persistence (" Ready!"): it stays until the
// next report replaces it.
void SetMessageLineText(const char* text);
// The same once no error or warning owns the line: at once, or when the showing one's time has
// run out, in place of the blank (a start-up warning must not leave the line without " Ready!").
void SetMessageLineTextWhenFree(const char* text);
// Blanks the line when it still shows exactly text (a count that no longer holds), nothing else.
void ClearMessageLineIfShowing(const char* text);
// Timer 12 of the status panel: the message line's persistence has run out.
void MessageLineTimerExpired();

// " 1,234": one blank, then the digits grouped by commas. 64-bit so that sizes over 4 GB show
// their true value. buffer holds at least 32 bytes.
char* FormatThousands(std::uint64_t value, char* buffer);
void BeepTimes(ULONG n);
void ShowSelectedBytes(std::uint64_t bytes);

// The three histories, ten entries each, entry 0 the newest.
enum class MessageHistory { Info, Warning, Error };
// Copies one history as it stands, read under the reporting lock.
void CopyMessageHistory(MessageHistory which, char (*entries)[128]);
