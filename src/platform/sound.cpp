// Tones on the ALSA default device when one opens, else the desktop bell for the tone's length.
#include "platform/sound.h"

#include <QApplication>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/pm.h"

#if defined(CORVALIN_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Held only while g_observer is copied or replaced, not while the observer runs.
std::mutex g_observerMutex;
std::function<void(const platform::SoundEvent&)> g_observer;

// One speaker: tones from several threads play one after the other.
std::mutex g_speakerMutex;

// Copies the observer under the lock and calls it after releasing it, so an observer may itself
// call SetSoundObserver without deadlock. A replaced observer can therefore still be finishing a
// call. True means the observer took the event and the caller plays nothing.
bool Notify(const platform::SoundEvent& event) {
  std::function<void(const platform::SoundEvent&)> observer;
  {
    std::lock_guard lock(g_observerMutex);
    observer = g_observer;
  }
  if (!observer) return false;
  observer(event);
  return true;
}

void SleepFor(ULONG milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Does nothing without a QApplication. The beep goes through WinPostToGui because Tone may run on
// any thread.
void DesktopBell() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  WinPostToGui([] { QApplication::beep(); });
}

#if defined(CORVALIN_HAVE_ALSA)

constexpr unsigned kRate = 44100;
constexpr auto kOpenTimeout = std::chrono::milliseconds(300);
// After a failed open the device is not asked again for a while, so that a machine without
// sound does not pay the open attempt on every beep.
constexpr auto kRetryAfter = std::chrono::seconds(10);

void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Keeps the device open between tones. It has no lock of its own: Tone holds g_speakerMutex around
// each use.
class Speaker {
 public:
  ~Speaker() { Close(); }

  // Plays the tone and returns after its length; false when no device is usable.
  bool Play(ULONG frequency, ULONG milliseconds) {
    if (!Open()) return false;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::milliseconds(milliseconds);
    // A device that stops taking samples must not hold the caller much beyond the tone.
    const Clock::time_point deadline = end + std::chrono::milliseconds(500);

    const std::size_t frames = static_cast<std::size_t>(kRate) * milliseconds / 1000;
    std::vector<short> samples(frames);
    // The quarter limit keeps the fade-in and fade-out apart on short tones. 100 ms gives 4410
    // frames and a ramp of 220; 1 ms gives 44 frames and a ramp of 11.
    const std::size_t ramp = std::min<std::size_t>(frames / 4, kRate / 200);  // 5 ms, no clicks
    for (std::size_t i = 0; i < frames; ++i) {
      double amplitude = 0.3;
      if (ramp && i < ramp) amplitude *= double(i) / ramp;
      // The last frame gets factor 0, so the wave ends at silence.
      if (ramp && frames - i <= ramp) amplitude *= double(frames - i - 1) / ramp;
      samples[i] = static_cast<short>(
          32767 * amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / kRate));
    }

    // The snd_pcm_drop that ended the previous tone left the stream stopped; it must be prepared
    // before it accepts samples again.
    snd_pcm_prepare(pcm_);
    std::size_t written = 0;
    bool ok = true;
    while (written < frames) {
      if (Clock::now() > deadline) {
        ok = false;
        break;
      }
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples.data() + written, frames - written);
      // The buffer is full. A stream that has not started would never drain, so it is started
      // first; the wait is limited to 20 ms so that the deadline is checked again.
      if (n == -EAGAIN) {
        StartIfPrepared();
        snd_pcm_wait(pcm_, 20);
        continue;
      }
      if (n < 0) {
        // After a successful recovery, such as from an underrun, writing resumes at the same
        // offset.
        if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
          ok = false;
          break;
        }
        continue;
      }
      written += static_cast<std::size_t>(n);
    }
    // A tone shorter than the buffer may not have started playback by itself: 60 ms is 2646 frames
    // against about 100 ms of buffer.
    StartIfPrepared();
    // Wait while the buffered samples play, but never past the deadline.
    while (ok && Clock::now() < deadline) {
      snd_pcm_sframes_t delay = 0;
      if (snd_pcm_delay(pcm_, &delay) < 0 || delay <= 0) break;
      if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    snd_pcm_drop(pcm_);
    // A stalled device is closed so that the next tone opens it afresh. The result is still true,
    // which keeps Tone from adding a bell and a second wait.
    if (!ok) Close();
    // The caller waits the tone's length in every case.
    std::this_thread::sleep_until(end);
    return true;
  }

 private:
  bool Open() {
    if (pcm_) return true;
    if (failedAt_ && Clock::now() - *failedAt_ < kRetryAfter) return false;
    snd_lib_error_set_handler(&SilentAlsaErrors);
    const Clock::time_point giveUp = Clock::now() + kOpenTimeout;
    int rc = 0;
    do {
      rc = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
      // Only a busy device is retried, every 20 ms until kOpenTimeout; other results end the loop
      // at once.
      if (rc != -EBUSY && rc != -EAGAIN) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < giveUp);
    if (rc < 0) {
      pcm_ = nullptr;
      failedAt_ = Clock::now();
      return false;
    }
    // One channel makes a frame exactly one short, as Play's sample vector assumes. The latency is
    // in microseconds: 100 ms.
    rc = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate,
                            1, 100000);
    if (rc < 0) {
      Close();
      failedAt_ = Clock::now();
      return false;
    }
    failedAt_.reset();
    return true;
  }

  void StartIfPrepared() {
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
  }

  void Close() {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

  snd_pcm_t* pcm_ = nullptr;
  std::optional<Clock::time_point> failedAt_;
};

bool PlayOnDevice(ULONG frequency, ULONG milliseconds) {
  // Created at the first tone and closed at program exit.
  static Speaker speaker;
  return speaker.Play(frequency, milliseconds);
}

#else

bool PlayOnDevice(ULONG, ULONG) { return false; }

#endif

void Tone(ULONG frequency, ULONG milliseconds) {
  std::lock_guard lock(g_speakerMutex);
  if (PlayOnDevice(frequency, milliseconds)) return;
  DesktopBell();
  SleepFor(milliseconds);
}

}  // namespace

// The range is checked before the observer is told; a zero length is reported to it but plays
// nothing.
APIRET DosBeep(ULONG frequency, ULONG milliseconds) {
  if (frequency < 37 || frequency > 32767) return ERROR_INVALID_FREQUENCY;
  if (Notify({platform::SoundEvent::Beep, frequency, milliseconds, 0})) return NO_ERROR;
  if (milliseconds == 0) return NO_ERROR;
  Tone(frequency, milliseconds);
  return NO_ERROR;
}

BOOL WinAlarm(QWidget*, ULONG style) {
  ULONG frequency = 0, milliseconds = 0;
  switch (style) {
    case WA_WARNING: frequency = 880; milliseconds = 100; break;
    case WA_NOTE: frequency = 1320; milliseconds = 60; break;
    case WA_ERROR: frequency = 440; milliseconds = 150; break;
    // An unknown style returns before Notify, so the observer does not see it.
    default: return 0;
  }
  if (Notify({platform::SoundEvent::Alarm, 0, 0, style})) return 1;
  Tone(frequency, milliseconds);
  return 1;
}

namespace platform {

void SetSoundObserver(std::function<void(const SoundEvent&)> observer) {
  std::lock_guard lock(g_observerMutex);
  g_observer = std::move(observer);
}

// Reported as a Beep of frequency 0, which DosBeep itself rejects, so an observer can tell pauses
// from tones. It does not take the speaker lock.
void SoundPause(ULONG milliseconds) {
  if (Notify({SoundEvent::Beep, 0, milliseconds, 0})) return;
  SleepFor(milliseconds);
}

}  // namespace platform
