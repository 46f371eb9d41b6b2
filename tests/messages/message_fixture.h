/*
 * Puts each message test on fresh global records and real Qt labels, so that a test can report a
 * message and then read back text, timer and sounds. SetUp publishes the panel through g_windows
 * before the test reports, and TearDown withdraws it before destroying it. Sound events are
 * collected under soundMutex_, because some tests report from worker threads.
 */
#pragma once
// The records, a status panel with the message line (1064) and the selected-bytes field
// (1040) wired to timer 12, and a recorder of every tone and alarm.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <mutex>
#include <vector>

#include "core/app_records.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/pm.h"
#include "platform/sound.h"
#include "settings/settings.h"
#include "support/wait.h"

class MessageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateGlobalRecords(heap_));
    // The tests count from this value in seconds: an error with factor 2 stays 5 * 2 = 10 seconds.
    g_settings->delay = 5;
    panel_ = std::make_unique<QWidget>();
    line_ = new QLabel(panel_.get());
    WinSetWindowId(line_, 1064);
    selected_ = new QLabel(panel_.get());
    WinSetWindowId(selected_, 1040);
    g_windows->statusPanel = panel_.get();
    WinSetTimerHandler(panel_.get(), [](USHORT id) {
      if (id == MESSAGE_LINE_TIMER) MessageLineTimerExpired();
    });
    platform::SetSoundObserver([this](const platform::SoundEvent& e) {
      std::lock_guard lock(soundMutex_);
      sounds_.push_back(e);
    });
  }

  void TearDown() override {
    // The observer captures this, so it goes first; pending events then run while the panel and
    // the records still exist.
    platform::SetSoundObserver({});
    QCoreApplication::processEvents();
    g_windows->statusPanel = nullptr;
    panel_.reset();
    FreeGlobalRecords(heap_);
  }

  std::string Line() const { return line_->text().toStdString(); }

  std::vector<platform::SoundEvent> Sounds() {
    std::lock_guard lock(soundMutex_);
    return sounds_;
  }
  void ClearSounds() {
    std::lock_guard lock(soundMutex_);
    sounds_.clear();
  }
  // Tones as (frequency, milliseconds); alarms as (0xA1A0 + style, 0).
  std::vector<std::pair<ULONG, ULONG>> Tones() {
    std::vector<std::pair<ULONG, ULONG>> out;
    for (const auto& e : Sounds()) {
      if (e.kind == platform::SoundEvent::Beep)
        out.emplace_back(e.frequency, e.milliseconds);
      else
        out.emplace_back(0xA1A0 + e.alarmStyle, 0);
    }
    return out;
  }

  // The interval of the running timer 12 (0 when it is not running).
  int LineTimerInterval() const {
    if (!WinTimerRunning(panel_.get(), MESSAGE_LINE_TIMER)) return 0;
    // The interval is in milliseconds; -1 means the timer runs but no active child was found,
    // which matches no expected value.
    for (QTimer* t : panel_->findChildren<QTimer*>())
      if (t->isActive()) return t->interval();
    return -1;
  }

  platform::AppHeap heap_;
  std::unique_ptr<QWidget> panel_;
  // Both labels belong to panel_ as their Qt parent, so panel_.reset() deletes them too.
  QLabel* line_ = nullptr;
  QLabel* selected_ = nullptr;
  std::mutex soundMutex_;
  std::vector<platform::SoundEvent> sounds_;
};
