// The Zip and Unzip pages of the settings notebook: the switch strings of zip and unzip.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_records.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "shell/notebook_pages.h"

namespace notebook {

namespace {

// Binds one text field to a setting by reference. N is deduced from the array, so the limits
// follow the size of the setting, which must outlive the page.
template <std::size_t N>
QWidget* SwitchPage(QWidget* parent, const char* heading, const char* label, USHORT fieldId, char (&setting)[N],
                    USHORT helpId, USHORT panel) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* group = new QGroupBox(heading, page);
  auto* grid = new QGridLayout(group);
  auto* field = new QLineEdit(group);
  WinSetWindowId(field, fieldId);
  // Counts characters of the field, not the bytes they become; the handler below therefore cuts
  // the converted text to N - 1 again, leaving room for the null.
  field->setMaxLength(static_cast<int>(N - 1));
  field->setText(DisplayText(FieldText(setting)));
  auto* text = new QLabel(label, group);
  text->setBuddy(field);
  grid->addWidget(text, 0, 0);
  grid->addWidget(field, 0, 1);
  // textEdited reports only the user's typing, so filling the field above does not write the
  // setting back. Nothing is saved to disk here.
  QObject::connect(field, &QLineEdit::textEdited, field, [&setting](const QString& typed) {
    CopyText(setting, CutAtCharacter(TextBytes(typed), N - 1));
  });
  layout->addWidget(group);
  layout->addStretch();
  layout->addWidget(HelpButton(page, helpId, panel), 0, Qt::AlignRight);
  return page;
}

}  // namespace

// The settings must exist before the page is made.
QWidget* MakeZipPage(QWidget* parent) {
  return SwitchPage(parent, "Zip Options", "Options string:", 6628, g_settings->zipSwitches, 6630, 14318);
}

QWidget* MakeUnzipPage(QWidget* parent) {
  return SwitchPage(parent, "Unzip switches", "Switch string:", 6722, g_settings->unzipSwitches, 6724, 14320);
}

}  // namespace notebook
