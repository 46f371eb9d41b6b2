#pragma once
// Tones and alarms. Played on the sound device when there is one, else the desktop bell.
// Tests install an observer and hear nothing.
#include <functional>

#include "platform/os2types.h"

class QWidget;

constexpr ULONG WA_WARNING = 0;
constexpr ULONG WA_NOTE = 1;
constexpr ULONG WA_ERROR = 2;

// A frequency outside 37 to 32767 Hz.
constexpr APIRET ERROR_INVALID_FREQUENCY = 395;

// Blocks for the tone's length, as the program's beep sequences expect.
APIRET DosBeep(ULONG frequency, ULONG milliseconds);
// Answers FALSE for an unknown style.
BOOL WinAlarm(QWidget* desktop, ULONG style);

namespace platform {

struct SoundEvent {
  enum Kind { Beep, Alarm } kind;
  ULONG frequency;     // Beep: Hz; 0 for a silence
  ULONG milliseconds;  // Beep: length (also of a silence, which DosSleep between tones makes)
  ULONG alarmStyle;    // Alarm: WA_*
};
// With an observer installed every call goes to it instead of the speaker, without waiting.
// Pass an empty function to remove it.
void SetSoundObserver(std::function<void(const SoundEvent&)> observer);

// The silence between two tones of a sequence: a wait of its length, or a Beep event with
// frequency 0 for the observer.
void SoundPause(ULONG milliseconds);

}  // namespace platform
