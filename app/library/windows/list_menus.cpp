/*
 * Builds the two context menus from one shared set of entries and translates sort commands into
 * sort keys. Each command's id is stored twice: in data(), for whoever handles the trigger, and in
 * the object name, by which findCommand() picks the action out of a finished menu. Which entries
 * are enabled or ticked is left to the code that shows the menu.
 */
#include "app/library/windows/list_menus.h"

namespace vorla {

// Because other ids give -1, a command handler can pass any id it does not know and test the
// result for >= 0.
int sortKeyOfCommand(int id) noexcept {
    switch (id) {
    case kCmdSortFullPath: return 0;
    case kCmdSortFileName: return 1;
    case kCmdSortTitle: return 2;
    case kCmdSortMode: return 3;
    default: return -1;
    }
}

namespace {

// The action is returned so that a caller can refine it, as the lock entry does by becoming
// checkable.
QAction* addCommand(QMenu* menu, int id, const char* text, const char* statusTip = nullptr) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(id);
    if (statusTip) action->setStatusTip(QString::fromUtf8(statusTip));
    return action;
}

// The entries both menus share, up to the sort submenu.
QMenu* createListMenu(QWidget* parent, int resource) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu%1").arg(resource));
    addCommand(menu, kCmdCut, "切り取り");
    addCommand(menu, kCmdAdditiveCut, "追加切り取り", "選択範囲を切り取ってクリップボードに追加します");
    addCommand(menu, kCmdCopy, "コピー");
    addCommand(menu, kCmdAdditiveCopy, "追加コピー", "選択範囲をコピーしてクリップボードに追加します");
    addCommand(menu, kCmdPaste, "貼り付け");
    addCommand(menu, kCmdAdditivePaste, "追加貼り付け", "クリップボードの内容をリストの一番下に貼り付けます");
    addCommand(menu, kCmdDelete, "削除");
    addCommand(menu, kCmdDeleteAll, "全て削除");
    menu->addSeparator();
    addCommand(menu, kCmdProperties, "プロパティ...");
    menu->addSeparator();
    QMenu* sort = menu->addMenu(QString::fromUtf8("ソート"));
    sort->setObjectName(QStringLiteral("menuSort"));
    addCommand(sort, kCmdSortFullPath, "ファイル名（フルパス）");
    addCommand(sort, kCmdSortFileName, "ファイル名");
    addCommand(sort, kCmdSortTitle, "タイトル");
    addCommand(sort, kCmdSortMode, "モード");
    return menu;
}

}  // namespace

QMenu* createMenu162(QWidget* parent) {
    QMenu* menu = createListMenu(parent, 162);
    addCommand(menu, kCmdStringSearch, "文字列検索");
    menu->addSeparator();
    addCommand(menu, kCmdLockFileList, "ファイルリストをロック",
               "ファイルリストのファイルを選択した際にプレイリストに追加されなくなります")
        ->setCheckable(true);
    return menu;
}

QMenu* createMenu141(QWidget* parent) { return createListMenu(parent, 141); }

QAction* findCommand(const QMenu* menu, int id) {
    // The search also goes down into submenus, so kCmdSortTitle is found as "cmd32807" below the
    // sort menu. A null menu gives a null action.
    return menu ? menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(id)) : nullptr;
}

}  // namespace vorla
