// DesignDialog "MIDIプレイヤーのデザイン" (command 32778): both sides of the player face on a live
// preview, the parts list and the two rows with their moves, and a settings panel for the
// selected part. It edits its own copy of the design; OK writes both sides to the store and has
// an open player reload them, cancel drops every change.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "app/player/design_edit.h"
#include "app/player/player_skin.h"
#include "app/settings/settings_store.h"

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

namespace vorla {

class DesignPreview;

struct DesignDialogHooks {
    // The side the open player window shows; nullopt while it is closed.
    std::function<std::optional<int>()> openPlayerSide;
    // OK: the open player reloads its design from the store and rebuilds its face.
    std::function<void()> reloadPlayer;
};

class DesignDialog : public QDialog {
    Q_OBJECT
public:
    // The store outlives the dialog.
    DesignDialog(SettingsStore& store, DesignDialogHooks hooks, QWidget* parent = nullptr);
    ~DesignDialog() override;

    const PlayerDesign& design() const noexcept { return design_; }
    int side() const noexcept { return side_; }
    const PlayerSkin& preview() const noexcept { return skin_; }
    // The part whose panel is shown: a part index, kDesignSurface, or nullopt.
    std::optional<int> selectedPart() const noexcept { return selected_; }
    // Selects a part in the list that holds it, as a click there does.
    void selectPart(int part);

    void accept() override;

protected:
    // Enter is OK only from the three lists, the preview and the dialog's buttons; a colour
    // button takes it to open its chooser; anywhere else it does nothing.
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab follow the page's order, with the panel of the selected part entered
    // from the copy button and left to the OK button.
    bool focusNextPrevChild(bool next) override;

private:
    enum class List { Parts, Upper, Lower };

    void switchToTab(int tab);
    void refresh();
    void refreshPreview();
    void refillLists();
    void listClicked(List list);
    void showPanel();
    void rowMove(List list, const std::function<bool(SideShows&, int)>& move, List afterwards);
    QListWidget* listOf(List list) const;
    QWidget* buildPanel(int part);
    // Gives the panel column the size of the largest panel and the preview its height.
    void fixPanelColumnSize(QWidget* column);
    // The controls Tab visits: the page's in order, and the shown panel's.
    std::vector<QWidget*> pageControls() const;
    std::vector<QWidget*> panelControls() const;
    QWidget* focusTarget(QWidget* from, bool next) const;

    SettingsStore& store_;
    DesignDialogHooks hooks_;
    PlayerDesign design_;
    PlayerSkin skin_;
    int side_ = kSideA;
    std::optional<int> selected_;
    List selectedList_ = List::Parts;

    QTabBar* tabs_ = nullptr;
    QListWidget* parts_ = nullptr;
    QListWidget* upper_ = nullptr;
    QListWidget* lower_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLabel* selectedLabel_ = nullptr;
    QWidget* panelHost_ = nullptr;
    QVBoxLayout* panelArea_ = nullptr;
    QWidget* panel_ = nullptr;
    DesignPreview* previewView_ = nullptr;
    QScrollArea* previewArea_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<QPushButton*> rowButtons_;  // 1029, 1030, 1031, 1032, 1071, 1072, 1073, 1074
};

}  // namespace vorla
