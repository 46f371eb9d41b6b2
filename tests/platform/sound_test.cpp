// Tones and alarms: with an observer the calls are reported and nothing waits; without one a
// tone takes its length whether or not a sound device exists.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/sound.h"

namespace {

using platform::SoundEvent;

class SoundObserved : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSoundObserver([this](const SoundEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
    });
  }
  void TearDown() override { platform::SetSoundObserver({}); }

  std::vector<SoundEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::mutex mutex_;
  std::vector<SoundEvent> events_;
};

TEST_F(SoundObserved, CallsGoToTheObserverWithoutWaiting) {
  // A minute-long tone and pause would hang the test if either waited.
  EXPECT_EQ(DosBeep(440, 60000), NO_ERROR);
  platform::SoundPause(60000);
  EXPECT_EQ(WinAlarm(nullptr, WA_ERROR), 1u);
  EXPECT_EQ(WinAlarm(nullptr, WA_WARNING), 1u);
  EXPECT_EQ(WinAlarm(nullptr, WA_NOTE), 1u);

  const auto events = Events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, SoundEvent::Beep);
  EXPECT_EQ(events[0].frequency, 440u);
  EXPECT_EQ(events[0].milliseconds, 60000u);
  EXPECT_EQ(events[1].kind, SoundEvent::Beep);
  EXPECT_EQ(events[1].frequency, 0u) << "a pause is a silent beep";
  EXPECT_EQ(events[1].milliseconds, 60000u);
  EXPECT_EQ(events[2].kind, SoundEvent::Alarm);
  EXPECT_EQ(events[2].alarmStyle, WA_ERROR);
  EXPECT_EQ(events[3].alarmStyle, WA_WARNING);
  EXPECT_EQ(events[4].alarmStyle, WA_NOTE);
}

TEST_F(SoundObserved, InvalidCallsAreRefusedAndNotReported) {
  EXPECT_EQ(DosBeep(36, 50), ERROR_INVALID_FREQUENCY);
  EXPECT_EQ(DosBeep(32768, 50), ERROR_INVALID_FREQUENCY);
  EXPECT_EQ(WinAlarm(nullptr, 7), 0u);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(DosBeep(37, 1), NO_ERROR);
  EXPECT_EQ(DosBeep(32767, 1), NO_ERROR);
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(SoundObserved, ObserverSeesCallsFromWorkerThreads) {
  std::thread worker([] { DosBeep(880, 100); });
  worker.join();
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].frequency, 880u);
}

// Without an observer the tone plays on the device or falls back to the bell; either way the
// caller is held for the tone's length and the call comes back.
TEST(Sound, ToneHoldsTheCallerForItsLength) {
  platform::SetSoundObserver({});
  for (bool onWorker : {false, true}) {
    QElapsedTimer clock;
    clock.start();
    APIRET rc = 1;
    if (onWorker) {
      std::thread worker([&] { rc = DosBeep(880, 40); });
      worker.join();
    } else {
      rc = DosBeep(880, 40);
    }
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_GE(clock.elapsed(), 40) << (onWorker ? "worker" : "GUI thread");
  }
  QElapsedTimer clock;
  clock.start();
  platform::SoundPause(30);
  EXPECT_GE(clock.elapsed(), 30);
  EXPECT_EQ(WinAlarm(nullptr, WA_NOTE), 1u);
}

}  // namespace

namespace {

// The device path: ALSA's null device takes the samples; the caller is still held for the
// tone's length, and several threads play one after the other.
TEST(Sound, TonesOnAnAlsaDeviceHoldTheCallerToo) {
  platform::SetSoundObserver({});
  setenv("CORVALIN_SOUND_DEVICE", "null", 1);
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([] { EXPECT_EQ(DosBeep(440, 30), NO_ERROR); });
  for (auto& t : threads) t.join();
  EXPECT_GE(clock.elapsed(), 90) << "one speaker: the tones follow each other";
  unsetenv("CORVALIN_SOUND_DEVICE");
}

}  // namespace
