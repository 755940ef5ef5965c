/*
 * Builds the shell's menus from tables of command numbers and labels. Each command action gets the
 * object name "cmd<id>" and its number as data, and that name is the link between the parts:
 * setShortcuts() and commandAction() find actions by it. No action is connected to a handler here.
 * The main menu must be filled before its shortcuts are set, because a shortcut goes to an action
 * that already exists.
 */
#include "app/shell/windows/shell_menus.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>

#include "app/control/command_ids.h"

namespace vorla {
namespace {

// One row of a menu table. Separators and submenu ends use only the id, and the tip of a submenu
// row is ignored.
struct Item {
    int id;  // 0: a separator; -1: the start of a submenu named text; -2: its end
    const char* text;
    const char* tip;  // status-bar text
};

// The menu owns the returned action.
QAction* addItem(QMenu* menu, int id, const char* text, const char* tip) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(id);
    // The tray and viewer tables pass empty tips, which leaves the action without a status tip of
    // its own.
    if (tip && *tip) action->setStatusTip(QString::fromUtf8(tip));
    return action;
}

// Adds the rows in order, keeping track of the menu that receives them. In the edit table, the -1
// row opens the sort submenu, 32804 to 32808 go into it, and after the -2 row 57636 lands in the
// edit menu again.
void addItems(QMenu* menu, std::initializer_list<Item> items) {
    QMenu* current = menu;
    for (const Item& item : items) {
        if (item.id == 0) {
            current->addSeparator();
        } else if (item.id == -1) {
            current = current->addMenu(QString::fromUtf8(item.text));
        } else if (item.id == -2) {
            // Returns to the top menu, not to the parent of the current one, so tables can nest
            // submenus only one level deep.
            current = menu;
        } else {
            addItem(current, item.id, item.text, item.tip);
        }
    }
}

// Replaces the shortcuts of the action with this id anywhere below bar, submenus included. An id
// that no menu holds is silently skipped.
void setShortcuts(QMenuBar* bar, int id, QList<QKeySequence> keys) {
    if (QAction* action = bar->findChild<QAction*>(QStringLiteral("cmd%1").arg(id))) {
        // The first key in the list is the primary one, which the menu shows beside the label; the
        // others work as well.
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

}  // namespace

// Menus appear on the bar in the order they are added here. The shortcuts come last because they
// look the finished actions up by id.
void createMainMenu(QMenuBar* bar) {
    QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    addItems(file, {
                       {kCmdFileNew, "新規作成(&N)", "新しいリストファイルを作成します"},
                       {kCmdFileOpen, "開く(&O)...", "リストファイルまたはMIDIファイルを開きます"},
                       {kCmdFileSave, "上書き保存(&S)", "リストファイルを保存します"},
                       {kCmdFileSaveAs, "名前を付けて保存(&A)...", "リストファイルに名前を付けて保存します"},
                       {0, "", ""},
                       {kCmdAddFiles, "ファイルを追加(&F)...", "MIDIファイルをファイルリストに追加します"},
                       {kCmdAddFolder, "フォルダから追加(&D)...", "フォルダ内のMIDIファイルをすべて追加します"},
                       {0, "", ""},
                   });
    // Reserves hidden, untitled entries for recent files, to be titled and shown when there are
    // some. Their ids run on from kCmdRecentFirst, so entry 2 is kCmdRecentFirst + 2, and the
    // whole run of kRecentFileCount numbers must stay free of other commands.
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* recent = addItem(file, kCmdRecentFirst + i, "", "このファイルを開きます");
        recent->setVisible(false);
    }
    // This rule divides the recent files from the exit entry. It starts hidden with them, so that
    // an empty list does not leave two rules together; its name lets it be found and shown later.
    QAction* recentRule = file->addSeparator();
    recentRule->setObjectName(QStringLiteral("recentRule"));
    recentRule->setVisible(false);
    addItems(file, {{kCmdExit, "終了(&X)", "Vorla95を終了します"}});

    QMenu* edit = bar->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    // Several numbers in this table are repeated in the lock lookup and the shortcut calls below;
    // changing one only here would make that lookup find nothing.
    addItems(edit, {
                       {57635, "切り取り", "選択範囲を切り取ってクリップボードに移します"},
                       {32803, "追加切り取り", "選択範囲を切り取ってクリップボードに追加します"},
                       {57634, "コピー", "選択範囲をコピーしてクリップボードに入れます"},
                       {32801, "追加コピー", "選択範囲をコピーしてクリップボードに追加します"},
                       {57637, "貼り付け", "クリップボードの内容を貼り付けます"},
                       {32802, "追加貼り付け", "クリップボードの内容をリストの一番下に貼り付けます"},
                       {32782, "削除", "選択したファイルをリストから削除します"},
                       {32784, "全て削除", "リストのファイルを全て削除します"},
                       {0, "", ""},
                       {32781, "プロパティ...", "MIDIファイルのプロパティを表示します"},
                       {0, "", ""},
                       {-1, "ソート", ""},
                       {32804, "ファイル名（フルパス）", "フルパスのファイル名で並べ替えます"},
                       {32805, "ファイル名", "ファイル名で並べ替えます"},
                       {32807, "タイトル", "タイトルで並べ替えます"},
                       {32808, "モード", "モードで並べ替えます"},
                       {-2, "", ""},
                       {57636, "文字列検索", "文字列を含むファイルをプレイリストに追加します"},
                       {kCmdRefreshFileList, "ファイルリストを更新(&R)...",
                        "ファイルリストの内容をディスクと照らし合わせて更新します"},
                       {0, "", ""},
                       {32813, "ファイルリストをロック",
                        "ファイルリストのファイルを選択した際にプレイリストに追加されなくなります"},
                   });
    // addItem() makes plain actions, so the lock entry is made checkable afterwards; it starts
    // unchecked.
    if (QAction* lock = edit->findChild<QAction*>(QStringLiteral("cmd32813"))) lock->setCheckable(true);

    QMenu* play = bar->addMenu(QStringLiteral("演奏(&P)"));
    play->setObjectName(QStringLiteral("menuPlay"));
    addItems(play, {
                       {kCmdPlay, "&PLAY", "演奏を開始します"},
                       {kCmdPause, "P&AUSE", "演奏を一時停止します"},
                       {kCmdStop, "&STOP", "演奏を停止します"},
                       {kCmdPrevious, "&REW", "前の曲に戻ります"},
                       {kCmdNext, "&FF", "次の曲に進みます"},
                       {0, "", ""},
                       {kCmdDocuments, "DOCﾌｧｲﾙ表示(&D)", "演奏中の曲のドキュメントを表示します"},
                       {kCmdProperties, "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ", "演奏中の曲のプロパティを表示します"},
                       {0, "", ""},
                       {kCmdShowPlayer, "MIDI Playerを表示", "MIDI Playerを表示します"},
                       {kCmdClosePlayer, "MIDI Playerを閉じる", "MIDI Playerを閉じます"},
                   });

    QMenu* settings = bar->addMenu(QStringLiteral("設定(&S)"));
    settings->setObjectName(QStringLiteral("menuSettings"));
    addItems(settings,
             {
                 {kCmdMidiSettings, "MIDIの設定(&M)...", "MIDIモードを設定します"},
                 {kCmdPortQuickSetup, "MIDIポート簡易設定(&P)...", "全てのモードのMIDIポートをまとめて設定します"},
                 {kCmdPlayerDesign, "MIDI Playerのデザイン(&D)...", "MIDI Playerのデザインを変更します"},
                 {kCmdOtherSettings, "その他の設定(&O)...", "その他の設定を変更します"},
             });

    QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    addItems(help, {
                       {kCmdHelpContents, "目次(&C)", "ヘルプの目次を表示します"},
                       {0, "", ""},
                       {kCmdVersionBox, "バージョン情報(&A)...", "プログラムのバージョンを表示します"},
                   });

    // Accelerator table 2.
    setShortcuts(bar, kCmdFileNew, {QKeySequence(Qt::CTRL | Qt::Key_N)});
    setShortcuts(bar, kCmdFileOpen, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    setShortcuts(bar, kCmdFileSave, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    setShortcuts(bar, kCmdExit, {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    // Both key combinations trigger the same copy action, and Ctrl+C is the one shown in the menu.
    setShortcuts(bar, 57634, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    setShortcuts(bar, 57637, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    setShortcuts(bar, 57635, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    setShortcuts(bar, 32781, {QKeySequence(Qt::CTRL | Qt::Key_P)});
}

// Repeats commands of the main menu under the same ids, so the same object names occur in both
// trees. They are separate actions: enabling or hiding one does not change the other.
QMenu* createTrayMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu152"));
    addItems(menu, {
                       {kCmdShowPlayer, "MIDI Playerを表示", ""},
                       {kCmdShowFileList, "File Listを表示", ""},
                       {0, "", ""},
                       {kCmdPlay, "PLAY", ""},
                       {kCmdPause, "PAUSE", ""},
                       {kCmdStop, "STOP", ""},
                       {kCmdPrevious, "REW", ""},
                       {kCmdNext, "FF", ""},
                       {0, "", ""},
                       {kCmdDocuments, "DOCﾌｧｲﾙを表示", ""},
                       {kCmdProperties, "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ", ""},
                       {0, "", ""},
                       {kCmdClosePlayer, "MIDI Playerを閉じる", ""},
                   });
    // The first entry, which shows the player, becomes the default action and is drawn emphasized;
    // a row put above it in the table would take over that role.
    menu->setDefaultAction(menu->actions().value(0));
    return menu;
}

QMenu* createViewerMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu143"));
    addItems(menu, {{kCmdViewerCopy, "ｺﾋﾟｰ", ""}, {kCmdViewerFont, "ﾌｫﾝﾄの変更", ""}});
    return menu;
}

// Searches all descendants of root. Since ids repeat between menus, root decides which menu's
// action is found, so pass the menu or bar that is meant. A null root or an unknown id gives
// nullptr, which the caller has to check.
QAction* commandAction(const QObject* root, int id) {
    return root ? root->findChild<QAction*>(QStringLiteral("cmd%1").arg(id)) : nullptr;
}

}  // namespace vorla
