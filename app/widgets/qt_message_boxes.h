// MessageBoxes as QMessageBox, modal over a parent window (may be null).
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/commands/message_boxes.h"

namespace vorla {

class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    MessageAnswer show(std::string_view text, std::string_view caption, MessageIcon icon,
                       MessageButtons buttons) override;
    void dismissAll() override;

private:
    QPointer<QWidget> parent_;
    std::vector<QPointer<QMessageBox>> shown_;  // the boxes open now, innermost last
};

}  // namespace vorla
