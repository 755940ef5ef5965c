#include "app/shell/windows/text_viewer_windows.h"

#include <QString>

#include "app/shell/windows/text_viewer_window.h"

namespace vorla {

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
    viewer->show();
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
