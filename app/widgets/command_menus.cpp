/*
 * Turns the command table's flat entry lists into Qt menus and ties the items to command handlers.
 * fill walks the entries, and addCommand marks each item with its id, as object name and as data.
 * The later steps find the items again by those marks, so a menu has to be built before
 * connectCommands runs on it. The items' states are pulled from the handlers when a menu opens,
 * not pushed when they change.
 */
#include "app/widgets/command_menus.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <vector>

#include "app/commands/command_handlers.h"
#include "app/commands/command_table.h"

namespace vorla {
namespace {

QList<QKeySequence> keysOf(const CommandInfo& info) {
    return QKeySequence::listFromString(QString::fromUtf8(info.keys), QKeySequence::PortableText);
}

QAction* addCommand(QMenu* menu, const MenuEntry& entry) {
    QAction* action = menu->addAction(QString::fromUtf8(entry.text));
    action->setObjectName(QStringLiteral("cmd%1").arg(entry.id));
    action->setData(entry.id);
    if (const CommandInfo* info = findCommandInfo(entry.id)) {
        if (*info->statusTip) action->setStatusTip(QString::fromUtf8(info->statusTip));
        action->setCheckable(info->checkable);
    }
    return action;
}

// Fills menus from entries; top is the menu the entries start in, and each submenu entry opens a
// menu made by openMenu.
template <class OpenMenu>
void fill(QMenu* top, std::span<const MenuEntry> entries, OpenMenu openMenu) {
    // A stack of the menus still open, the innermost last. The entries Submenu, Command,
    // EndSubmenu take it from [top] to [top, sub], add the item to sub, and return it to [top].
    std::vector<QMenu*> open{top};
    for (const MenuEntry& entry : entries) {
        QMenu* current = open.back();
        if (!current && entry.kind != MenuEntryKind::Submenu) continue;  // the bar holds menus only
        switch (entry.kind) {
        case MenuEntryKind::Command: addCommand(current, entry); break;
        case MenuEntryKind::Separator: {
            QAction* rule = current->addSeparator();
            if (*entry.name) rule->setObjectName(QString::fromUtf8(entry.name));
            break;
        }
        case MenuEntryKind::Submenu: {
            QMenu* sub = openMenu(current, QString::fromUtf8(entry.text));
            if (*entry.name) sub->setObjectName(QString::fromUtf8(entry.name));
            open.push_back(sub);
            break;
        }
        case MenuEntryKind::EndSubmenu:
            // The starting menu stays on the stack, so a surplus end marker cannot empty it and
            // open.back() stays valid.
            if (open.size() > 1) open.pop_back();
            break;
        }
    }
}

}  // namespace

QMenu* buildMenu(int resource, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu%1").arg(resource));
    fill(menu, menuEntries(resource), [](QMenu* in, const QString& title) { return in->addMenu(title); });
    return menu;
}

void buildMenuBar(QMenuBar* bar) {
    // The top level's submenus are the bar's menus; a null menu stands for the bar itself.
    fill(nullptr, menuEntries(kMenuMain),
         [bar](QMenu* in, const QString& title) { return in ? in->addMenu(title) : bar->addMenu(title); });
    for (QAction* action : bar->findChildren<QAction*>()) {
        // Separators and the actions that open submenus carry no data, so they are passed over
        // here.
        if (!action->data().isValid()) continue;
        const CommandInfo* info = findCommandInfo(action->data().toInt());
        if (!info || !*info->keys) continue;
        action->setShortcuts(keysOf(*info));
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

void connectCommands(QObject* root, const CommandHandlers& handlers) {
    for (QAction* action : root->findChildren<QAction*>()) {
        if (!action->data().isValid() || !action->objectName().startsWith(QLatin1String("cmd"))) continue;
        const int id = action->data().toInt();
        // The action is the connection's context, so the connection ends with the item. Each call
        // connects anew: a second call on the same items would run a handler twice per trigger.
        QObject::connect(action, &QAction::triggered, action, [&handlers, id] { handlers.run(id); });
    }
    QList<QMenu*> menus = root->findChildren<QMenu*>();
    // findChildren leaves out root itself, which matters when root is a popup from buildMenu.
    if (auto* self = qobject_cast<QMenu*>(root)) menus.prepend(self);
    for (QMenu* menu : menus)
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &handlers] { refreshCommandStates(menu, handlers); });
}

void refreshCommandStates(const QObject* root, const CommandHandlers& handlers) {
    QList<QAction*> actions = root->findChildren<QAction*>();
    // A menu can show actions it does not own, which findChildren misses; an item in both lists is
    // just set twice.
    if (const auto* menu = qobject_cast<const QMenu*>(root)) actions = menu->actions() + actions;
    for (QAction* action : actions) {
        if (!action->data().isValid() || !action->objectName().startsWith(QLatin1String("cmd"))) continue;
        const int id = action->data().toInt();
        // An item without a handler keeps the state it has.
        if (!handlers.has(id)) continue;
        action->setEnabled(handlers.enabled(id));
        if (const std::optional<bool> checked = handlers.checked(id)) action->setChecked(*checked);
    }
}

QAction* commandAction(const QObject* root, int id) {
    return root ? root->findChild<QAction*>(QStringLiteral("cmd%1").arg(id)) : nullptr;
}

int commandOfKey(const QKeyEvent* event, std::initializer_list<int> ids) {
    const QKeySequence pressed(event->keyCombination());
    for (int id : ids) {
        const CommandInfo* info = findCommandInfo(id);
        if (!info) continue;
        // A command may have several accelerators, and one match is enough; when two ids share a
        // key, the earlier in ids wins. An accelerator of two key strokes gives no exact match for
        // a single press.
        for (const QKeySequence& keys : keysOf(*info))
            if (keys.matches(pressed) == QKeySequence::ExactMatch) return id;
    }
    return 0;
}

}  // namespace vorla
