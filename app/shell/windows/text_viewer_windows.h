// The text viewer windows of the program: TextViewerWindow for each document the controller's
// DOC command or a properties window opens, known by an id while it is open.
#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <string>

#include "app/control/view_hooks.h"
#include "app/settings/settings_groups.h"

namespace vorla {

class TextViewerWindow;

class TextViewerWindows final : public TextViewers {
public:
    // font (the viewer-font group) stays the caller's and outlives this object.
    explicit TextViewerWindows(SettingsGroup<ViewerFontSettings>& font) : font_(font) {}
    // The viewers still open stay open: each is a window of its own the user closes.
    ~TextViewerWindows() override;
    TextViewerWindows(const TextViewerWindows&) = delete;
    TextViewerWindows& operator=(const TextViewerWindows&) = delete;

    int open(const std::string& text, TextEncoding encoding, const std::string& title) override;
    void close(int id) override;
    // The viewers open now.
    size_t count() const noexcept { return viewers_.size(); }

    // A viewer closed by the user: its id (the controller drops it from its list).
    std::function<void(int id)> closedByUser;

private:
    SettingsGroup<ViewerFontSettings>& font_;
    std::map<int, QPointer<TextViewerWindow>> viewers_;
    int nextId_ = 1;
};

}  // namespace vorla
