// The switch boxes on real widgets: composing, applying, the exclusions on real clicks, and the
// switches refused on this system.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "platform/pm.h"
#include "zip/switch_boxes.h"

namespace {

// Translates switch strings into checked boxes and back, for the zip and the unzip set. A Page
// holds one set's boxes on a shown widget: an applied string checks boxes, and a real click passes
// through the connected exclusions and hands the recomposed text to the page's callback. Expected
// ids and texts follow the order of the SwitchBoxes table. Cleaning and validation are tested on
// strings alone, without a Page. The callback keeps the Page's address, so a Page has to stay
// where it was built.
struct Page {
  explicit Page(SwitchSet set) : set(set), widget(std::make_unique<QWidget>()) {
    auto* layout = new QVBoxLayout(widget.get());
    layout->addWidget(CreateSwitchBoxes(set, widget.get()));
    ConnectSwitchBoxes(set, widget.get(), [this](const std::string& text) { composed = text; });
    widget->show();
  }
  QCheckBox* Box(USHORT id) const { return qobject_cast<QCheckBox*>(WinWindowFromID(widget.get(), id)); }
  QSpinBox* Level() const { return qobject_cast<QSpinBox*>(WinWindowFromID(widget.get(), DID_ZIP_LEVEL)); }
  // A checkbox reacts over its indicator and label alone. The layout may stretch the box far
  // beyond a short label, so the click goes 4 pixels from the left edge instead of to the centre.
  void Click(USHORT id) const { QTest::mouseClick(Box(id), Qt::LeftButton, {}, QPoint(4, Box(id)->height() / 2)); }
  // Collects in table order, not by number: " -jo" gives 6706 before 6218. Expected lists have to
  // be written the same way.
  std::vector<USHORT> CheckedIds() const {
    std::vector<USHORT> ids;
    for (const SwitchBox& box : SwitchBoxes(set))
      if (Box(box.id)->isChecked()) ids.push_back(box.id);
    return ids;
  }
  std::string Shown() const {
    return TextBytes(qobject_cast<QLineEdit*>(WinWindowFromID(
        widget.get(), set == SwitchSet::Zip ? DID_ZIP_STRING : DID_UNZIP_STRING))->text());
  }
  SwitchSet set;
  std::unique_ptr<QWidget> widget;
  std::string composed;
};

TEST(SwitchBoxes, ApplyChecksWhatTheStringHolds) {
  struct Case {
    SwitchSet set;
    const char* text;
    std::vector<USHORT> checked;
    // -1 skips the level check; the unzip cases use it.
    int level;
  };
  const Case cases[] = {
      {SwitchSet::Zip, " -j6", {6608}, 6},
      {SwitchSet::Zip, " -fmTq9", {6602, 6610, 6614, 6618}, 9},
      {SwitchSet::Zip, " -gkv", {6606, 6617, 6620}, 6},  // no digit: level 6
      {SwitchSet::Zip, " -jSee$z3", {6608}, 3},          // refused switches check nothing
      {SwitchSet::Unzip, " -jo", {6706, 6218}, -1},
      {SwitchSet::Unzip, " -qq", {6718}, -1},            // quieter, not also quiet
      {SwitchSet::Unzip, " -fnq", {6702, 6708, 6716}, -1},
      {SwitchSet::Unzip, " -sU$u", {6704}, -1},
  };
  for (const Case& c : cases) {
    Page page(c.set);
    if (c.set == SwitchSet::Zip)
      ApplyZipSwitches(page.widget.get(), c.text);
    else
      ApplyUnzipSwitches(page.widget.get(), c.text);
    EXPECT_EQ(page.CheckedIds(), c.checked) << c.text;
    if (c.level >= 0) {
      EXPECT_EQ(page.Level()->value(), c.level) << c.text;
    }
  }
}

TEST(SwitchBoxes, ApplyNeverUnchecks) {
  Page page(SwitchSet::Zip);
  ApplyZipSwitches(page.widget.get(), " -f6");
  ApplyZipSwitches(page.widget.get(), " -j6");
  EXPECT_EQ(page.CheckedIds(), (std::vector<USHORT>{6602, 6608}));
}

TEST(SwitchBoxes, ComposeInTableOrder) {
  Page zip(SwitchSet::Zip);
  ApplyZipSwitches(zip.widget.get(), " -vTj9");
  // The string's own order is lost, since only the boxes are read: v, T, j comes back as j, T, v,
  // with the level last.
  EXPECT_EQ(ComposeZipSwitches(zip.widget.get()), " -jTv9");
  // With the three boxes cleared the level of 9 is still set, so the dash is followed by the digit
  // alone.
  for (USHORT id : {6608, 6614, 6620}) zip.Box(id)->setChecked(false);
  EXPECT_EQ(ComposeZipSwitches(zip.widget.get()), " -9");
  Page unzip(SwitchSet::Unzip);
  // The unzip text has no level, so a fresh page gives the bare dash.
  EXPECT_EQ(ComposeUnzipSwitches(unzip.widget.get()), " -");
  ApplyUnzipSwitches(unzip.widget.get(), " -qqoj");
  EXPECT_EQ(ComposeUnzipSwitches(unzip.widget.get()), " -joqq");
}

TEST(SwitchBoxes, ClicksApplyTheExclusionsAndCompose) {
  Page zip(SwitchSet::Zip);
  ApplyZipSwitches(zip.widget.get(), " -j");
  zip.Click(6604);  // u
  zip.Click(6602);  // f after u: only f
  EXPECT_EQ(zip.composed, " -fj6") << "no digit before: the level 6 joins at the end";
  EXPECT_EQ(zip.Shown(), " -fj6");
  zip.Click(6610);  // move brings test
  EXPECT_EQ(zip.composed, " -fjmT6");
  zip.Click(6610);  // unchecking move leaves test
  EXPECT_EQ(zip.composed, " -fjT6");
  zip.Click(6618);
  zip.Click(6620);  // verbose after quiet
  EXPECT_EQ(zip.composed, " -fjTv6");
  // A change of the level reaches the callback too, with no box clicked.
  zip.Level()->setValue(2);
  EXPECT_EQ(zip.composed, " -fjTv2");

  Page unzip(SwitchSet::Unzip);
  ApplyUnzipSwitches(unzip.widget.get(), " -jo");
  unzip.Click(6708);  // never overwrite drops overwrite
  EXPECT_EQ(unzip.composed, " -jn");
  unzip.Click(6716);
  unzip.Click(6718);  // quieter drops quiet
  unzip.Click(6704);
  // f drops the u clicked just before it, as on the zip page, so the text has no u.
  unzip.Click(6702);
  EXPECT_EQ(unzip.composed, " -fjnqq");
}

TEST(SwitchBoxes, RefusedSwitchesAreDisabledWithTheirReason) {
  for (SwitchSet set : {SwitchSet::Zip, SwitchSet::Unzip}) {
    Page page(set);
    for (const SwitchBox& box : SwitchBoxes(set)) {
      QCheckBox* check = page.Box(box.id);
      ASSERT_NE(check, nullptr) << box.id;
      // A null refused marks an offered switch; otherwise it points to the reason, which the
      // tooltip has to contain.
      EXPECT_EQ(check->isEnabled(), box.refused == nullptr) << box.letters;
      if (box.refused) {
        EXPECT_TRUE(check->toolTip().contains(QString::fromUtf8(box.refused))) << box.letters;
      }
    }
  }
  Page zip(SwitchSet::Zip);
  zip.Click(6612);  // S: nothing happens
  EXPECT_TRUE(zip.CheckedIds().empty());
}

TEST(SwitchBoxes, StoredStringsAreCleanedOfRefusedSwitches) {
  EXPECT_EQ(CleanZipSwitches(" -jSee$z6"), " -j6");
  EXPECT_EQ(CleanZipSwitches(" -j6"), " -j6");
  // The dash stays even when no switch is left behind it.
  EXPECT_EQ(CleanZipSwitches(" -e"), " -");
  EXPECT_EQ(CleanUnzipSwitches(" -jsoU$"), " -jo");
  EXPECT_EQ(CleanUnzipSwitches(" -qq"), " -qq");
}

TEST(SwitchBoxes, OnlyOfferedSwitchesPassValidation) {
  struct Case {
    SwitchSet set;
    const char* text;
    bool valid;
    const char* why;
  };
  const Case cases[] = {
      {SwitchSet::Zip, " -j6", true, ""},
      {SwitchSet::Zip, " -fjmTkqv9", true, ""},
      {SwitchSet::Zip, "", true, ""},
      {SwitchSet::Zip, " -j -q", true, ""},
      {SwitchSet::Zip, " -jee6", false, "-ee: the password prompt"},
      {SwitchSet::Zip, " -S", false, "-S: "},
      {SwitchSet::Zip, " -jx", false, "-x is not one"},
      {SwitchSet::Zip, " -j /etc/passwd", false, "\"/etc/passwd\" is not a switch"},
      {SwitchSet::Unzip, " -jo", true, ""},
      {SwitchSet::Unzip, " -qq", true, ""},
      {SwitchSet::Unzip, " -jU", false, "-U: "},
      {SwitchSet::Unzip, " -j6", false, "-6 is not one"},
      {SwitchSet::Unzip, " -d", false, "-d is not one"},
  };
  for (const Case& c : cases) {
    std::string why;
    const bool valid = c.set == SwitchSet::Zip ? ValidZipSwitches(c.text, &why) : ValidUnzipSwitches(c.text, &why);
    EXPECT_EQ(valid, c.valid) << c.text;
    // For the valid cases c.why is empty, and an empty text is found in any string, so this line
    // tests the refused cases alone.
    EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
  }
}

}  // namespace
