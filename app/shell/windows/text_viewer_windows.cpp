#include "app/shell/windows/text_viewer_windows.h"

#include <QString>

#include "app/shell/windows/text_viewer_window.h"
#include "app/shell/windows/window_fitting.h"

namespace vorla {

namespace {
constexpr int kCascadeStep = 24;  // pixels each new viewer opens further down and right
constexpr int kCascadeCount = 8;
}  // namespace

TextViewerWindows::~TextViewerWindows() {
    // A viewer closed later no longer reports to this object.
    for (auto& [id, viewer] : viewers_) {
        if (viewer) viewer->onClosed = nullptr;
    }
}

int TextViewerWindows::open(const std::string& text, TextEncoding, const std::string& title) {
    auto* viewer = new TextViewerWindow(font_);
    viewer->openText(text, QString::fromStdString(title));
    const int id = nextId_++;
    viewer->onClosed = [this, id] {
        viewers_.erase(id);
        if (closedByUser) closedByUser(id);
    };
    viewers_[id] = viewer;
    // Inside the work area (not under a docked player), each a little below the one before.
    const std::vector<ScreenArea> areas = workAreas();
    if (!areas.empty()) {
        const int step = kCascadeStep * static_cast<int>(viewers_.size() % kCascadeCount);
        const ScreenArea& a = areas.front();
        const WindowPlacement placed = placementOnScreen({a.left + step, a.top + step, a.left + step + viewer->width(),
                                                          a.top + step + viewer->height(), kShowNormal},
                                                         areas, {});
        viewer->setGeometry(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top);
    }
    viewer->show();
    fitOnWorkAreaWhenFramed(*viewer);
    return id;
}

void TextViewerWindows::close(int id) {
    const auto found = viewers_.find(id);
    if (found == viewers_.end()) return;
    QPointer<TextViewerWindow> viewer = found->second;
    viewers_.erase(found);
    if (viewer) {
        viewer->onClosed = nullptr;
        viewer->close();
    }
}

}  // namespace vorla
