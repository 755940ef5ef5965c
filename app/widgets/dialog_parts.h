// The pieces every dialog of the program's windows is built from: controls named by their ids
// ("ctl<id>", as tests find them), buttons that are not the default, the OK / Cancel pair, and
// the printf forms of the questions.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/widgets/dialog_buttons.h"

namespace vorla {

template <typename W>
W* named(W* widget, int id) {
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}

// A button that Enter does not press.
inline QPushButton* plainButton(const QString& text, int id, QWidget* parent) {
    auto* button = named(new QPushButton(text, parent), id);
    button->setAutoDefault(false);
    return button;
}

// A label in column 0 and its field beside it (spanning columns); the label names its field.
inline QLabel* labelledRow(QGridLayout* grid, int row, const QString& label, QWidget* field, int span = 1) {
    auto* text = new QLabel(label, field->parentWidget());
    text->setBuddy(field);
    grid->addWidget(text, row, 0);
    grid->addWidget(field, row, 1, 1, span);
    return text;
}

// form with one or two "%s" filled in (UTF-8).
inline std::string formatted(const char* form, std::string_view first, std::string_view second = {}) {
    const std::string a(first), b(second);
    const int size = std::snprintf(nullptr, 0, form, a.c_str(), b.c_str());
    std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, form, a.c_str(), b.c_str());
    return text;
}

}  // namespace vorla
