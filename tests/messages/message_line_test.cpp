// The four levels of the message line: what reaches the line, the sounds, the persistence,
// the flags and the histories.
#include <QTest>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "core/file_window_data.h"
#include "message_fixture.h"

using testing_support::WaitUntil;

namespace {

using ToneList = std::vector<std::pair<ULONG, ULONG>>;
// One warning beep is recorded as two entries, the tone and the silence after it, so a test that
// expects one beep has to list both.
const std::pair<ULONG, ULONG> kWarningBeep{880, 100};
const std::pair<ULONG, ULONG> kPause{0, 100};

// Loads the wording by id, so the tests compare with the message table and not with copied text.
// The buffer starts zeroed and therefore reads as an empty string if nothing is written to it.
std::string Text(USHORT id) {
  char buffer[128] = {};
  WinLoadMessage(0, nullptr, id, sizeof buffer, buffer);
  return buffer;
}

// Takes a snapshot of all ten slots, index 0 being the newest, as strings that can be compared
// whole before and after a report. The array is not initialised here, so the copy has to leave a
// terminated text in each slot, including the ones never filled.
std::vector<std::string> History(MessageHistory which) {
  char entries[10][128];
  CopyMessageHistory(which, entries);
  return std::vector<std::string>(std::begin(entries), std::end(entries));
}

using MessageLine = MessageFixture;

// The factor multiplies the display time: factor 1 gives 5000 ms further down, so factor 2 gives
// 10 seconds in messagePersistence and 10000 ms on the timer.
TEST_F(MessageLine, ErrorWithBeepAndFactorTwoStaysTenSeconds) {
  ReportError(7101, true, 2);
  EXPECT_EQ(Tones(), (ToneList{{400, 50}, {700, 50}, {400, 50}, {700, 50}}));
  EXPECT_EQ(Line(), "Failed to create temporary directory!");
  EXPECT_EQ(g_globals->messagePersistence.load(), 10u);
  EXPECT_EQ(LineTimerInterval(), 10000);
  EXPECT_EQ(g_flags->errorShowing.load(), 1u);
  EXPECT_STREQ(g_globals->errorText, "Failed to create temporary directory!");
  EXPECT_EQ(History(MessageHistory::Error)[0], "Failed to create temporary directory!");

  // The first error is still showing here. A second error replaces it at once and restarts the
  // timer with its own, shorter interval. The recorded tones are cleared first because they
  // accumulate over reports.
  ClearSounds();
  ReportError(7094, false, 1);
  EXPECT_TRUE(Tones().empty());
  EXPECT_EQ(Line(), "Directory moved ok.");
  EXPECT_EQ(LineTimerInterval(), 5000);
}

// Each case reports a sequence, then one more message; the line, the flag and the history
// of the last one are checked.
TEST_F(MessageLine, LevelsGiveWayAsTheirPrioritiesSay) {
  const auto error = [] { ReportError(7080, false, 2); };
  const auto warning = [] { ReportWarning(7134); };
  const auto info = [] { ReportInfo(7102); };
  // One row of the table. keptLine counts only when shown is false and is then the text that must
  // survive the last report.
  struct Case {
    const char* name;
    std::vector<std::function<void()>> before;
    std::function<void()> last;
    std::string lastText;
    bool shown;
    std::string keptLine;
    ToneList sounds;
    // A pointer to member, so that a row can name the flag it is about; it is applied to g_flags
    // in the loop. A text that is held back must leave this flag at 0.
    std::atomic<ULONG> AppFlags::*flag;  // the last level's flag
    std::optional<MessageHistory> history;  // where the last text goes; none for a status
  };
  const auto warningH = MessageHistory::Warning, infoH = MessageHistory::Info;
  // What gives way depends on the set of levels standing, not only on the text now visible: an
  // info replaces a lone error but yields to a warning and error together. The steps in before run
  // from low to high for that reason. With the error first, the warning would be held back and its
  // flag would stay clear, as the first row shows.
  const Case cases[] = {
      {"warning during error beeps once, keeps the error", {error}, warning, Text(7134), false,
       Text(7080), {kWarningBeep, kPause}, &AppFlags::warningShowing, warningH},
      {"warning on an idle line shows", {}, warning, Text(7134), true, "",
       {kWarningBeep, kPause}, &AppFlags::warningShowing, warningH},
      {"info during error replaces it", {error}, [] { ReportInfo(7102); }, Text(7102), true, "",
       {}, &AppFlags::infoShowing, infoH},
      {"info during warning and error is held back", {warning, error}, [] { ReportInfo(7112); },
       Text(7112), false, Text(7080), {}, &AppFlags::infoShowing, infoH},
      {"status during warning and error shows", {warning, error}, [] { ReportStatus(7064); },
       Text(7064), true, "", {}, &AppFlags::statusShowing, std::nullopt},
      {"status during all three is neither shown nor kept", {info, warning, error},
       [] { ReportStatus(7060); }, Text(7060), false, Text(7080), {}, &AppFlags::statusShowing,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the line and flags of the previous row are ended first. The
    // histories are not reset by this, which is why each row takes its own snapshots below.
    MessageLineTimerExpired();
    for (const auto& step : c.before) step();
    const auto infoBefore = History(MessageHistory::Info);
    const auto warningBefore = History(MessageHistory::Warning);
    const auto errorBefore = History(MessageHistory::Error);
    // The warnings among the preparing steps beep too; only the tones of the last report are to be
    // compared.
    ClearSounds();
    c.last();
    EXPECT_EQ(Tones(), c.sounds);
    EXPECT_EQ(Line(), c.shown ? c.lastText : c.keptLine);
    EXPECT_EQ((g_flags->*c.flag).load(), c.shown ? 1u : 0u);
    // A level with a history records its text even when the line does not show it: the first row
    // expects the warning in slot 0 while the error stays visible.
    if (c.history) {
      const auto h = History(*c.history);
      EXPECT_EQ(h[0], c.lastText);
      // Only these two histories are told apart because no row ends with an error. A row that does
      // would need errorBefore chosen here.
      const auto& before = *c.history == MessageHistory::Info ? infoBefore : warningBefore;
      EXPECT_EQ(h[1], before[0]) << "the history moves down by one";
    } else {
      EXPECT_EQ(History(MessageHistory::Info), infoBefore);
      EXPECT_EQ(History(MessageHistory::Warning), warningBefore);
      EXPECT_EQ(History(MessageHistory::Error), errorBefore);
    }
  }
}

// Eleven errors go into ten slots: h[0] is "error 11", h[9] is "error 2", and "error 1" has
// dropped out.
TEST_F(MessageLine, HistoriesKeepTheTenNewestNewestFirst) {
  for (int i = 1; i <= 11; ++i) ReportErrorText(("error " + std::to_string(i)).c_str(), false, 1);
  const auto h = History(MessageHistory::Error);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(h[k], "error " + std::to_string(11 - k)) << k;

  // An entry never filled stays empty; the other histories are untouched.
  ReportInfo(7102);
  const auto info = History(MessageHistory::Info);
  EXPECT_EQ(info[0], Text(7102));
  for (int k = 1; k < 10; ++k) EXPECT_EQ(info[k], "") << k;
  EXPECT_EQ(History(MessageHistory::Warning)[0], "");
}

TEST_F(MessageLine, DelayZeroKeepsTheLineButBeepsAndRecords) {
  g_settings->delay = 0;
  // Written straight to the widget, without a report, so that any report reaching the line would
  // show as a change.
  line_->setText("before");
  ReportError(7101, true, 2);
  ReportWarning(7134);
  ReportInfo(7102);
  ReportStatus(7064);
  EXPECT_EQ(Line(), "before");
  // The tones come in the order of the calls: four from the error, then the beep and pause of the
  // warning. The info and the status add none.
  EXPECT_EQ(Tones(), (ToneList{{400, 50}, {700, 50}, {400, 50}, {700, 50}, kWarningBeep, kPause}));
  EXPECT_EQ(g_flags->errorShowing.load() + g_flags->warningShowing.load() +
                g_flags->infoShowing.load() + g_flags->statusShowing.load(),
            0u);
  EXPECT_FALSE(WinTimerRunning(panel_.get(), MESSAGE_LINE_TIMER));
  EXPECT_EQ(History(MessageHistory::Error)[0], Text(7101));
  EXPECT_EQ(History(MessageHistory::Warning)[0], Text(7134));
  EXPECT_EQ(History(MessageHistory::Info)[0], Text(7102));
}

// The info is shown over the warning, so two flags are set when the timer runs out, and one expiry
// has to clear both.
TEST_F(MessageLine, TimerExpiryClearsTheLineAndEveryFlag) {
  g_settings->delay = 1;
  ReportWarning(7134);
  ReportInfo(7102);
  EXPECT_EQ(Line(), Text(7102));
  EXPECT_EQ(LineTimerInterval(), 1000);
  // The limit of 4000 ms leaves room beyond the 1000 ms timer. This is an ASSERT because the
  // checks after it make sense only once the line has expired.
  ASSERT_TRUE(WaitUntil([&] { return Line().empty(); }, 4000));
  EXPECT_EQ(g_flags->warningShowing.load(), 0u);
  EXPECT_EQ(g_flags->infoShowing.load(), 0u);
  EXPECT_EQ(g_globals->messagePersistence.load(), 0u);
  EXPECT_FALSE(WinTimerRunning(panel_.get(), MESSAGE_LINE_TIMER));

  // Error flags too; afterwards any level reaches the line again.
  ReportError(7080, false, 1);
  // Calls the expiry directly instead of waiting. If the error flag survived it, the warning
  // reported next would be held back.
  MessageLineTimerExpired();
  EXPECT_EQ(g_flags->errorShowing.load(), 0u);
  ReportWarning(7134);
  EXPECT_EQ(Line(), Text(7134));
}

// No text is found for 7001, so the info buffer still holds the text of 7102, which is shown and
// recorded a second time. Slots 0 and 1 are therefore equal: repeated texts are not merged. The
// expiry in between empties the line, so the text seen afterwards must come from the second
// report.
TEST_F(MessageLine, MissingIdShowsTheOldBuffer) {
  ReportInfo(7102);
  MessageLineTimerExpired();
  ReportInfo(7001);
  EXPECT_EQ(Line(), Text(7102));
  EXPECT_EQ(History(MessageHistory::Info)[1], Text(7102));
  EXPECT_EQ(History(MessageHistory::Info)[0], Text(7102));

  // Id 0 shows the buffer as the caller left it.
  std::strcpy(g_globals->statusText, "Copying A.TXT");
  ReportStatus(0);
  EXPECT_EQ(Line(), "Copying A.TXT");
}

// Clearing leaves one blank on the line, whereas expiry leaves it empty. The info's flag and the
// timer go on although its text has already been replaced by the status.
TEST_F(MessageLine, ClearMessageLineEndsOnlyTheStatus) {
  ReportInfo(7102);
  ReportStatus(7064);
  ClearMessageLine();
  EXPECT_EQ(Line(), " ");
  EXPECT_EQ(g_flags->statusShowing.load(), 0u);
  EXPECT_EQ(g_flags->infoShowing.load(), 1u);
  EXPECT_TRUE(WinTimerRunning(panel_.get(), MESSAGE_LINE_TIMER));
}

// Workers report without waiting for the GUI thread; their texts never mix, and the line ends
// with the newest one.
TEST_F(MessageLine, WorkersReportWithoutMixingTexts) {
  constexpr int kThreads = 4, kEach = 40;
  // Holds all 160 texts the workers can send. A history entry put together from two of them would
  // not be found in this set.
  std::set<std::string> sent;
  for (int t = 0; t < kThreads; ++t)
    for (int m = 0; m < kEach; ++m)
      sent.insert("worker " + std::to_string(t) + " message " + std::to_string(m));
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t, &done] {
      for (int m = 0; m < kEach; ++m) {
        const std::string text = "worker " + std::to_string(t) + " message " + std::to_string(m);
        ReportInfoText(text.c_str());
      }
      ++done;
    });
  }
  // The GUI thread reports too while the workers run.
  while (done < kThreads) {
    ReportStatusText("gui status");
    QCoreApplication::processEvents();
  }
  for (auto& w : workers) w.join();
  ReportInfoText("last");
  // Joined at once, so this text is certainly newer than "last". The line itself may follow later,
  // hence the wait below.
  std::thread([] { ReportInfoText("from a worker, last of all"); }).join();
  EXPECT_TRUE(WaitUntil([&] { return Line() == "from a worker, last of all"; }));

  const auto h = History(MessageHistory::Info);
  EXPECT_EQ(h[0], "from a worker, last of all");
  EXPECT_EQ(h[1], "last");
  // The two closing texts take slots 0 and 1, and statuses have no history, so the other eight
  // must be whole worker texts.
  for (int k = 2; k < 10; ++k) EXPECT_EQ(sent.count(h[k]), 1u) << h[k];
  EXPECT_EQ(LineTimerInterval(), 5000);
}

TEST(FormatThousands, GroupsDigitsByThreeAfterOneBlank) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, " 0"},
      {7, " 7"},
      {999, " 999"},
      {1000, " 1,000"},
      {1234, " 1,234"},
      {100000, " 100,000"},
      {1000000, " 1,000,000"},
      {4294967295u, " 4,294,967,295"},
      {5000000000u, " 5,000,000,000"},
      {18446744073709551615u, " 18,446,744,073,709,551,615"},
  };
  for (const auto& [value, expected] : cases) {
    // The largest 64-bit value needs 28 bytes: one blank, 20 digits, 6 commas and the terminator.
    char buffer[32];
    EXPECT_EQ(FormatThousands(value, buffer), buffer);
    EXPECT_STREQ(buffer, expected);
  }
}

TEST_F(MessageLine, BeepTimesPlaysToneAndSilenceEachTime) {
  BeepTimes(3);
  EXPECT_EQ(Tones(), (ToneList{kWarningBeep, kPause, kWarningBeep, kPause, kWarningBeep, kPause}));
  ClearSounds();
  // A count of zero gives no tone and no trailing pause either.
  BeepTimes(0);
  EXPECT_TRUE(Tones().empty());
}

TEST_F(MessageLine, SelectedBytesShowTheirTrueSize) {
  // The value is above 4,294,967,295; cut to 32 bits it would show as 705,032,704.
  ShowSelectedBytes(5000000000u);
  EXPECT_EQ(selected_->text().toStdString(), " 5,000,000,000");
  // From a worker the field is written through the GUI thread, which keeps running meanwhile.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ShowSelectedBytes(1234);
    done = true;
  });
  // Waiting on the flag before joining matters: a join here would block the GUI thread that the
  // worker needs for its write.
  EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(selected_->text().toStdString(), " 1,234");
}

// A text for the free line waits while an error or warning owns it and takes the place of the
// blank once its time has run out; on a free line it shows at once.
TEST_F(MessageLine, TextForTheFreeLineFollowsTheShowingReport) {
  for (bool error : {false, true}) {
    SCOPED_TRACE(error ? "error" : "warning");
    MessageLineTimerExpired();
    if (error)
      ReportError(7080, false, 2);
    else
      ReportWarning(7134);
    const std::string shown = Line();
    SetMessageLineTextWhenFree(" Ready!");
    EXPECT_EQ(Line(), shown);
    // The first expiry ends the report and puts the waiting text on the line. The second one,
    // below, finds nothing waiting and leaves the line empty.
    MessageLineTimerExpired();
    EXPECT_EQ(Line(), " Ready!");
    EXPECT_EQ(g_flags->warningShowing.load() + g_flags->errorShowing.load(), 0u);
    MessageLineTimerExpired();
    EXPECT_EQ(Line(), "") << "once only";
  }
  ReportInfo(7102);
  SetMessageLineTextWhenFree(" Ready!");
  EXPECT_EQ(Line(), " Ready!") << "an info does not hold it back";
}

}  // namespace
