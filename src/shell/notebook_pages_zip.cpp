// The Zip and Unzip pages of the settings notebook: the switch boxes of zip and unzip, bound to
// the ZipSwitches and UnzipSwitches settings themselves.
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_records.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "shell/notebook_pages.h"
#include "zip/switch_boxes.h"

namespace notebook {

namespace {

template <std::size_t N>
QWidget* SwitchPage(QWidget* parent, SwitchSet set, const char* heading, const SwitchBoxLayout& look,
                    char (&setting)[N], USHORT helpId, USHORT panel) {
  auto [page, layout, group] = MakePageFrame(parent, heading);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(CreateSwitchBoxes(set, group, look));
  layout->addStretch();
  layout->addWidget(HelpButton(page, helpId, panel), 0, Qt::AlignRight);
  // The setting as stored, and the boxes it names.
  const USHORT stringId = set == SwitchSet::Zip ? DID_ZIP_STRING : DID_UNZIP_STRING;
  WinSetDlgItemText(page, stringId, setting);
  if (set == SwitchSet::Zip)
    ApplyZipSwitches(page, setting);
  else
    ApplyUnzipSwitches(page, setting);
  // Every click composes the string straight into the setting.
  ConnectSwitchBoxes(set, page, [&setting](const std::string& text) { CopyText(setting, CutOnCharacter(text, N - 1)); });
  return page;
}

}  // namespace

QWidget* MakeZipPage(QWidget* parent) {
  return SwitchPage(parent, SwitchSet::Zip, "Zip Options", {}, g_settings->zipSwitches, DID_ZIP_OPTIONS_HELP, 14318);
}

QWidget* MakeUnzipPage(QWidget* parent) {
  SwitchBoxLayout look;
  look.stringLabel = "Switch string:";
  look.groups = true;
  return SwitchPage(parent, SwitchSet::Unzip, "Unzip switches", look, g_settings->unzipSwitches,
                    DID_UNZIP_OPTIONS_HELP, 14320);
}

}  // namespace notebook
