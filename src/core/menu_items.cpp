/*
 * Builds Qt menus from the resource tables and later changes or reads their items by command id.
 * FillMenu stores the id and the raw resource text on each item and submenu as properties, and
 * those are the link to the later calls, which find the action through FindAction. No separate
 * index is kept, so an action without its tag cannot be reached by id.
 */
#include "core/menu_items.h"

#include <QAction>
#include <QMenu>

#include "core/commands.h"

namespace {


const char* kIdProperty = "corvalinCommand";
const char* kResourceTextProperty = "corvalinText";

QString ActionText(const char* resourceText) {
  MenuText text = MenuTextFromResource(resourceText);
  // Qt shows what follows a tab in an action's text in the menu's shortcut column.
  return text.keyText.isEmpty() ? text.label : text.label + u'\t' + text.keyText;
}

}  // namespace

void TagMenuAction(QAction* action, USHORT id, const char* text) {
  action->setProperty(kIdProperty, static_cast<int>(id));
  action->setProperty(kResourceTextProperty, QString::fromUtf8(text));
}

void FillMenu(QMenu* menu, std::span<const MenuEntry> entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntryKind::Separator: menu->addSeparator(); break;
      case MenuEntryKind::Static: {
        QAction* label = menu->addAction(DisplayText(entry.text));
        // A static line carries no id, so the item functions do not find it and it stays disabled.
        label->setEnabled(false);
        break;
      }
      case MenuEntryKind::Submenu: {
        // The parent owns the submenu; addMenu alone would not take ownership. Being a child also
        // lets FindAction reach the items inside.
        auto* sub = new QMenu(MenuTextFromResource(entry.text).label, menu);
        // The tag goes on the action that opens the submenu, so the submenu can be enabled or
        // renamed by id like an item.
        TagMenuAction(sub->menuAction(), entry.id, entry.text);
        FillMenu(sub, entry.items);
        menu->addMenu(sub);
        break;
      }
      case MenuEntryKind::Item: {
        auto* action = new QAction(ActionText(entry.text), menu);
        TagMenuAction(action, entry.id, entry.text);
        // The key text only labels the item: the key itself is the accelerator's.
        action->setShortcutContext(Qt::WidgetShortcut);
        // The handler outlives this loop, so it captures the id by value and not the entry.
        const USHORT id = entry.id;
        QObject::connect(action, &QAction::triggered, action, [id] { SendClientCommand(id); });
        menu->addAction(action);
        break;
      }
    }
  }
}

USHORT MenuActionId(const QAction* action) {
  // An action without a tag gives 0 too, because the missing property converts to 0.
  return action ? static_cast<USHORT>(action->property(kIdProperty).toInt()) : 0;
}

namespace {

QAction* FindAction(HWND menu, USHORT id) {
  // Id 0 is refused because untagged actions, separators among them, also read as 0 and would
  // match.
  if (!menu || !id) return nullptr;
  // The search goes through all levels of submenus; if an id occurs twice, the first action found
  // is the one used.
  for (QAction* action : menu->findChildren<QAction*>())
    if (action->property(kIdProperty).toInt() == id) return action;
  return nullptr;
}

}  // namespace

HWND BuildPopupMenu(HWND owner, std::span<const MenuEntry> entries) {
  auto* menu = new QMenu(owner);
  FillMenu(menu, entries);
  return menu;
}

bool SetMenuItemEnabled(HWND menu, USHORT id, bool enabled) {
  QAction* action = FindAction(menu, id);
  if (!action) return false;
  // A command the table lacks stays disabled whatever the menu rules say.
  const bool command = !action->menu();
  // An entry that opens a submenu is no command, so for it enabled alone decides.
  action->setEnabled(enabled && (!command || CommandAvailable(id)));
  return true;
}

bool SetMenuItemChecked(HWND menu, USHORT id, bool checked) {
  QAction* action = FindAction(menu, id);
  if (!action) return false;
  // Qt ignores setChecked on an action that is not checkable. The item stays checkable after being
  // unchecked.
  action->setCheckable(true);
  action->setChecked(checked);
  return true;
}

bool SetMenuItemText(HWND menu, USHORT id, const char* resourceText) {
  QAction* action = FindAction(menu, id);
  if (!action || !resourceText) return false;
  action->setText(ActionText(resourceText));
  // Kept in step with the visible text, since QueryMenuItem answers from this property and not
  // from the label.
  action->setProperty(kResourceTextProperty, QString::fromUtf8(resourceText));
  return true;
}

bool SetMenuItemFramed(HWND menu, USHORT id, bool framed) {
  QAction* action = FindAction(menu, id);
  if (!action) return false;
  QFont font = action->font();
  font.setBold(framed);
  action->setFont(font);
  return true;
}

MenuItemState QueryMenuItem(HWND menu, USHORT id) {
  MenuItemState state;
  QAction* action = FindAction(menu, id);
  // For an item not found, found is false and the other fields keep their defaults.
  if (!action) return state;
  state.found = true;
  state.enabled = action->isEnabled();
  state.checked = action->isCheckable() && action->isChecked();
  state.framed = action->font().bold();
  state.text = action->property(kResourceTextProperty).toString().toStdString();
  return state;
}

