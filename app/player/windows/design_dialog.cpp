/*
 * Edits a working copy of the player design and shows every change at once in a preview. The
 * constructor loads design_ from the settings store. The controls then write straight into its
 * fields, and refreshPreview hands it to skin_, whose picture the preview paints. The three lists
 * are refilled from design_, while selected_ and selectedList_ remember the chosen part and the
 * list it stands in, which decides the settings panel and which row buttons act. A panel is tied
 * to the side it was built for, so a change of side has to rebuild it. The store is written in
 * accept alone; cancelling drops the copy.
 */
#include "app/player/windows/design_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/player/skin_fonts.h"
#include "app/player/windows/design_dialog_colour_button.h"
#include "app/settings/program_settings.h"
#include "shared/cp932.h"

namespace vorla {

// The preview window: the dialog's face at the top left, scrolled when larger than its area; a
// left click names the part under it.
class DesignPreview : public QWidget {
public:
    // The skin is held by reference and must outlive the painting. The dialog changes that same
    // skin in place, so nothing is handed over again, but faceChanged has to follow each change.
    DesignPreview(const PlayerSkin& skin, std::function<void(int part)> clicked, QWidget* parent)
        : QWidget(parent), skin_(skin), clicked_(std::move(clicked)) {
        setObjectName(QStringLiteral("VorlaPreview"));
        setFocusPolicy(Qt::StrongFocus);
    }
    void faceChanged() {
        // A fixed size is what makes the surrounding scroll area show scroll bars when the face is
        // larger than the area; a changed design can change the face size, so it is set anew each
        // time.
        setFixedSize(skin_.size());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.drawImage(QRect(QPoint(0, 0), skin_.size()), skin_.picture());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const int part = skin_.partAt(event->position().toPoint());
        // A negative result means that no part lies under the pointer, and such a click keeps the
        // current selection.
        if (part >= 0) clicked_(part);
    }

private:
    const PlayerSkin& skin_;
    std::function<void(int)> clicked_;
};

namespace {

constexpr int kNoPart = -2;

QString partTitle(int part) {
    // The surface is no part of the face and gets a title of its own instead of a partName lookup.
    // The part names are passed with their length, since a string_view need not end in a null.
    return part == kDesignSurface ? QStringLiteral("(Surface)")
                                  : QString::fromUtf8(partName(part).data(), qsizetype(partName(part).size()));
}

// The preview's fixed song: "VORLA.MID", "Title:タイトル", mode "Default", song 57 of 1024.
SongDisplay sampleSong() {
    SongDisplay song;
    song.hasEntry = true;
    song.path = "VORLA.MID";
    song.title = cp932::fromUtf8Lossy("Title:タイトル");
    song.modeName = "Default";
    song.number = 57;
    song.count = 1024;
    return song;
}

// Turns a chosen font into the stored form, where the height is a negated pixel height. A QFont
// set in points reports a pixel size of -1, so the pixels are then worked out at 96 dpi: 12 points
// give 12 * 96 / 72 = 16 pixels, stored as -16.
FontSpec fontSpecOf(const QFont& font) {
    FontSpec description;
    description.name = font.family().toStdString();
    int pixels = font.pixelSize();
    if (pixels <= 0) pixels = qRound(font.pointSizeF() * 96.0 / 72.0);
    description.height = -pixels;
    description.weight = font.weight();
    description.italic = font.italic() ? 1 : 0;
    return description;
}

}  // namespace

DesignDialog::DesignDialog(SettingsStore& store, DesignDialogHooks hooks, QWidget* parent)
    : QDialog(parent), store_(store), hooks_(std::move(hooks)) {
    setWindowTitle(QStringLiteral("MIDIプレイヤーのデザイン"));
    design_ = loadPlayerDesign(store_, skin_.defaults());
    const std::optional<int> playerSide = hooks_.openPlayerSide ? hooks_.openPlayerSide() : std::nullopt;
    // The side of an open player wins. Without one the stored display mode decides: 1 or more
    // opens Side-A, less opens Side-B. The next line turns a value that is neither side into
    // Side-A, because side_ later indexes the per-side arrays.
    side_ = playerSide ? *playerSide : (readNumberSetting(store_, kSettingDispMode) >= 1 ? kSideA : kSideB);
    side_ = side_ == kSideB ? kSideB : kSideA;
    skin_.createFrom(design_, side_);
    skin_.songChanged(sampleSong());

    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(QStringLiteral("Side-A"));  // side index 1
    tabs_->addTab(QStringLiteral("Side-B"));  // side index 0
    tabs_->setCurrentIndex(side_ == kSideA ? 0 : 1);
    // Connected only after the tabs are added and the first one is chosen. Both steps can emit
    // currentChanged, and switchToTab would then use lists and a preview that do not exist yet.
    connect(tabs_, &QTabBar::currentChanged, this, &DesignDialog::switchToTab);
    layout->addWidget(tabs_);

    auto* page = new QHBoxLayout;
    layout->addLayout(page);
    auto* lists = new QGridLayout;
    page->addLayout(lists);
    auto makeList = [this, lists](int id, const char* title, int row, List kind) {
        auto* label = new QLabel(QString::fromUtf8(title), this);
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("ctl%1").arg(id));
        list->setFixedWidth(list->fontMetrics().horizontalAdvance(QStringLiteral("POWER Button")) + 48);
        label->setBuddy(list);
        lists->addWidget(label, row, 0);
        lists->addWidget(list, row + 1, 0);
        // itemClicked comes from the user's mouse, not from setCurrentItem, so refillLists and
        // listClicked can move the marking without calling listClicked again.
        connect(list, &QListWidget::itemClicked, this, [this, kind] { listClicked(kind); });
        return list;
    };
    parts_ = makeList(1011, "パーツリスト(&P)", 0, List::Parts);
    upper_ = makeList(1002, "上段(&U)", 2, List::Upper);
    lower_ = makeList(1005, "下段(&L)", 4, List::Lower);
    // Eight rows each: the parts list and a row rarely hold more, and then they scroll.
    for (QListWidget* list : {parts_, upper_, lower_})
        list->setFixedHeight(8 * list->fontMetrics().height() + 2 * list->frameWidth() + 4);

    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QStringLiteral("ctl%1").arg(id));
        // An auto-default button would become the dialog's default while it has the focus;
        // switching this off leaves that role to OK.
        b->setAutoDefault(false);
        return b;
    };
    // Builds the four buttons of one row. Each calls rowMove with the list the part must be
    // selected in, the change to make, and the list that holds the part afterwards: ">>" goes from
    // the parts list to the row, "<<" back again, and the arrows stay within the row.
    auto rowButtons = [&](int into, int out, int up, int down, List row, int gridRow) {
        auto* column = new QVBoxLayout;
        QPushButton* in = button(into, ">>");
        QPushButton* back = button(out, "<<");
        QPushButton* raise = button(up, "▲");
        QPushButton* lowerButton = button(down, "▼");
        const DesignRow target = row == List::Upper ? DesignRow::Upper : DesignRow::Lower;
        connect(in, &QPushButton::clicked, this, [this, target, row] {
            rowMove(
                List::Parts, [target](SideShows& s, int p) { return moveIntoRow(s, p, target); }, row);
        });
        connect(back, &QPushButton::clicked, this, [this, row] { rowMove(row, moveOutOfRow, List::Parts); });
        connect(raise, &QPushButton::clicked, this, [this, row] { rowMove(row, moveUpInRow, row); });
        connect(lowerButton, &QPushButton::clicked, this, [this, row] { rowMove(row, moveDownInRow, row); });
        for (QPushButton* b : {in, back, raise, lowerButton}) column->addWidget(b);
        // The order matters: the upper row fills indices 0 to 3 and the lower row 4 to 7, each as
        // in, out, up, down. pageControls and focusTarget address the buttons by these indices.
        rowButtons_.insert(rowButtons_.end(), {in, back, raise, lowerButton});
        column->addStretch();
        lists->addLayout(column, gridRow + 1, 1);
    };
    rowButtons(1029, 1030, 1071, 1072, List::Upper, 2);
    rowButtons(1031, 1032, 1073, 1074, List::Lower, 4);

    // The copy button, the label and the panel sit in a column of one fixed size, the largest
    // panel's, so choosing another part never moves the lists, the row buttons or the preview.
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("partColumn"));
    auto* right = new QVBoxLayout(column);
    right->setContentsMargins(0, 0, 0, 0);
    page->addWidget(column, 0, Qt::AlignTop);
    copy_ = button(1070, "設定をもう一方のサイドにコピー");
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (!selected_) return;
        copyPartToOtherSide(design_, *selected_, side_);
        refresh();
    });
    right->addWidget(copy_, 0, Qt::AlignLeft);
    selectedLabel_ = new QLabel(this);
    selectedLabel_->setObjectName(QStringLiteral("ctl1075"));
    right->addWidget(selectedLabel_);
    panelHost_ = new QWidget(column);
    panelHost_->setObjectName(QStringLiteral("partSettingsArea"));
    panelArea_ = new QVBoxLayout(panelHost_);
    panelArea_->setContentsMargins(0, 0, 0, 0);
    panelArea_->addStretch();  // a smaller panel sits at the top of the area
    right->addWidget(panelHost_);
    right->addStretch();

    auto* previewBox = new QGroupBox(QStringLiteral("プレビュー"), this);
    previewBox->setObjectName(QStringLiteral("ctl1021"));
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewArea_ = new QScrollArea(previewBox);
    // The preview takes the page's width and a height of its own: the face never sizes the dialog.
    previewArea_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    previewArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewView_ = new DesignPreview(
        skin_, [this](int part) { selectPart(part); }, previewArea_);
    previewArea_->setWidget(previewView_);
    previewArea_->horizontalScrollBar()->setSingleStep(2);
    previewArea_->verticalScrollBar()->setSingleStep(2);
    previewLayout->addWidget(previewArea_);
    layout->addWidget(previewBox);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("ctl1"));
    ok_->setDefault(true);
    cancel_ = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("ctl2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DesignDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    refresh();
    // Runs once the lists, the label and the preview area exist, and before the layout is fixed,
    // because the sizes measured here decide the final size of the dialog.
    fixPanelColumnSize(column);
    showPanel();
    // Every part of the dialog has a size of its own now: the dialog keeps the size they give.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Finds the room the part column needs by building each panel once, reading its size hint and
// throwing it away. Width and height are maximised separately: panels of 200x120 and 180x150
// reserve 200x150. The label is measured with every part title too, including titles of parts
// without a panel.
void DesignDialog::fixPanelColumnSize(QWidget* column) {
    QSize largest(0, 0);
    int labelWidth = 0;
    const QString labelText = QStringLiteral("選択されているパーツ：%1");
    auto measure = [&](int part) {
        labelWidth =
            std::max(labelWidth, selectedLabel_->fontMetrics().horizontalAdvance(labelText.arg(partTitle(part))));
        if (!hasPartPanel(part)) return;
        QWidget* panel = buildPanel(part);
        largest = largest.expandedTo(panel->sizeHint());
        // Deleted at once rather than with deleteLater: buildPanel makes the panel a child of the
        // dialog, and these trial panels must not linger there.
        delete panel;
    };
    measure(kDesignSurface);
    for (int part = 0; part < kPartCount; ++part) measure(part);
    panelHost_->setFixedSize(largest);
    selectedLabel_->setFixedWidth(std::max(labelWidth, largest.width()));
    column->setFixedSize(column->sizeHint().expandedTo(QSize(labelWidth, 0)));
    // The preview is high enough for the taller side's face and its horizontal scroll bar.
    int faceHeight = 0;
    // Both sides are laid out in a temporary skin, so that switching tabs does not need another
    // preview height. The height is not measured again later; a face that grows taller through
    // edits is scrolled.
    for (int side : {kSideA, kSideB}) {
        PlayerSkin face;
        face.createFrom(design_, side);
        faceHeight = std::max(faceHeight, face.size().height());
    }
    const int frame = 2 * previewArea_->frameWidth();
    previewArea_->setFixedHeight(
        std::max(64, faceHeight + frame + previewArea_->horizontalScrollBar()->sizeHint().height()));
}

DesignDialog::~DesignDialog() = default;

QListWidget* DesignDialog::listOf(List list) const {
    return list == List::Parts ? parts_ : list == List::Upper ? upper_ : lower_;
}

// The selection is cleared first so that refillLists marks nothing. showPanel then removes the old
// panel, whose controls still write to the fields of the side just left.
void DesignDialog::switchToTab(int tab) {
    side_ = tab == 0 ? kSideA : kSideB;
    selected_.reset();
    refresh();
    showPanel();
}

// Enough for edits of colours, fonts and other settings, which leave the lists as they are. The
// design is handed over on every call, the side only when it differs from the skin's, and
// faceChanged comes last because it reads the new face size.
void DesignDialog::refreshPreview() {
    skin_.setDesign(design_);
    if (skin_.side() != side_) skin_.setSide(side_);
    previewView_->faceChanged();
}

void DesignDialog::refresh() {
    refreshPreview();
    refillLists();
}

// Rebuilds the three lists from the design. Each item carries its part number as user data, which
// listClicked and selectPart read instead of the title. Clearing a list loses its current item, so
// the selected part is marked again, but only in the list named by selectedList_. The surface is
// put in front of the hidden parts, so it can be chosen at all times.
void DesignDialog::refillLists() {
    const SideShows shows = sideShows(design_, side_);
    auto fill = [this](QListWidget* list, const std::vector<int>& parts, List kind) {
        list->clear();
        for (int part : parts) {
            auto* item = new QListWidgetItem(partTitle(part), list);
            item->setData(Qt::UserRole, part);
            if (selected_ && *selected_ == part && selectedList_ == kind) list->setCurrentItem(item);
        }
    };
    std::vector<int> hidden = designHiddenParts(shows);
    hidden.insert(hidden.begin(), kDesignSurface);
    fill(parts_, hidden, List::Parts);
    fill(upper_, designRowParts(shows, DesignRow::Upper), List::Upper);
    fill(lower_, designRowParts(shows, DesignRow::Lower), List::Lower);
}

void DesignDialog::listClicked(List list) {
    QListWidgetItem* item = listOf(list)->currentItem();
    if (!item) return;
    selected_ = item->data(Qt::UserRole).toInt();
    selectedList_ = list;
    // The other lists lose their current item, so that at most one list shows a selection and it
    // agrees with selectedList_.
    for (List other : {List::Parts, List::Upper, List::Lower})
        if (other != list) listOf(other)->setCurrentItem(nullptr);
    showPanel();
}

// Selects a part clicked in the preview as if its list entry had been clicked. The row is made
// current first, since listClicked takes the part from the current item. A part found in none of
// the lists changes nothing.
void DesignDialog::selectPart(int part) {
    for (List list : {List::Parts, List::Upper, List::Lower}) {
        QListWidget* widget = listOf(list);
        for (int row = 0; row < widget->count(); ++row) {
            if (widget->item(row)->data(Qt::UserRole).toInt() == part) {
                widget->setCurrentRow(row);
                listClicked(list);
                return;
            }
        }
    }
}

// Does nothing unless the selected part stands in the list the button works on. The move is tried
// on a copy of the side's arrangement and written back only if it reports a change, so a refused
// move leaves the design as it was. selectedList_ is updated before refresh, which marks the part
// in its new list. The panel stays, because the selected part is the same.
void DesignDialog::rowMove(List list, const std::function<bool(SideShows&, int)>& move, List afterwards) {
    if (!selected_ || selectedList_ != list) return;
    SideShows shows = sideShows(design_, side_);
    if (!move(shows, *selected_)) return;
    setSideShows(design_, side_, shows);
    selectedList_ = afterwards;
    refresh();
}

// Replaces the settings panel by the one for the selected part. The old panel is hidden at once
// and deleted later by the event loop; panel_ is cleared in between, so panelControls never looks
// into it. A selection without a panel still gets its title in the label, but the copy button is
// disabled.
void DesignDialog::showPanel() {
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
    const int part = selected_.value_or(kNoPart);
    selectedLabel_->setText(selected_ ? QStringLiteral("選択されているパーツ：%1").arg(partTitle(part)) : QString());
    copy_->setEnabled(selected_ && hasPartPanel(part));
    if (!selected_ || !hasPartPanel(part)) return;
    panel_ = buildPanel(part);
    // Inserted in front of the stretch added in the constructor, which keeps the panel at the top
    // of the area.
    panelArea_->insertWidget(0, panel_);
}

// Builds the controls for one part or the surface, each tied by pointer or reference to its field
// in design_ for the side shown now. The panel must therefore not outlive the dialog or be kept
// after side_ changes. Initial values are set before the signals are connected, so building a
// panel, even a trial one for measuring, neither alters the design nor redraws the preview.
QWidget* DesignDialog::buildPanel(int part) {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    const size_t s = size_t(side_);
    // Counts cells in a grid of two columns: row slot / 2, column slot % 2. Colour buttons take
    // one cell; check boxes and wide rows first round up to an even slot and then take two. For a
    // number part the four colours use slots 0 to 3, the font button starts at 4 (row 2) and the
    // first check box at 6 (row 3).
    int slot = 0;
    auto colour = [&](const char* caption, const char* key, uint32_t& value) {
        auto* b = new ColourButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QLatin1String(key));
        b->bind(&value);
        b->setOnChanged([this] { refreshPreview(); });
        grid->addWidget(b, slot / 2, slot % 2);
        ++slot;
    };
    auto check = [&](const char* text, const char* key, int& value) {
        auto* box = new QCheckBox(QString::fromUtf8(text), panel);
        box->setObjectName(QLatin1String(key));
        box->setChecked(value != 0);
        // The capture refers to the field in design_ that was passed in, not to the helper's own
        // parameter, so it remains valid after check has returned.
        connect(box, &QCheckBox::toggled, this, [this, &value](bool on) {
            value = on ? 1 : 0;
            refreshPreview();
        });
        slot += slot % 2;
        grid->addWidget(box, slot / 2, 0, 1, 2);
        slot += 2;
    };
    auto wide = [&](QWidget* widget) {
        slot += slot % 2;
        grid->addWidget(widget, slot / 2, 0, 1, 2);
        slot += 2;
    };

    if (part == kDesignSurface) {
        panel->setObjectName(QStringLiteral("panel122"));
        SurfaceSettings& surface = design_.surface;
        colour("上端の色", "TopColor", surface.topColor[s]);
        colour("下端の色", "BottomColor", surface.bottomColor[s]);
        auto* textureRow = new QWidget(panel);
        auto* row = new QHBoxLayout(textureRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("テクスチャ :"), textureRow));
        auto* texture = new QLineEdit(QString::fromStdString(surface.texture[s]), textureRow);
        texture->setObjectName(QStringLiteral("Texture"));
        texture->setMinimumWidth(180);
        row->addWidget(texture, 1);
        auto* browse = new QPushButton(QStringLiteral("参照..."), textureRow);
        browse->setObjectName(QStringLiteral("browse"));
        browse->setAutoDefault(false);
        auto* none = new QPushButton(QStringLiteral("使用しない"), textureRow);
        none->setObjectName(QStringLiteral("noTexture"));
        none->setAutoDefault(false);
        row->addWidget(browse);
        row->addWidget(none);
        std::string& value = surface.texture[s];
        // Each keystroke goes into the design, but the preview waits for editingFinished, so that
        // it is not redrawn for every half-typed path.
        connect(texture, &QLineEdit::textChanged, this, [&value](const QString& text) { value = text.toStdString(); });
        connect(texture, &QLineEdit::editingFinished, this, [this] { refreshPreview(); });
        connect(browse, &QPushButton::clicked, this, [this, texture] {
            const QString chosen =
                QFileDialog::getOpenFileName(this, QString(), texture->text(), QStringLiteral("BMPファイル (*.bmp)"));
            // An empty name means the chooser was cancelled, and the present path stays.
            if (chosen.isEmpty()) return;
            // setText emits textChanged, which stores the path before the refresh below. It does
            // not emit editingFinished, so this handler and the next one have to refresh the
            // preview themselves.
            texture->setText(chosen);
            refreshPreview();
        });
        connect(none, &QPushButton::clicked, this, [this, texture] {
            texture->clear();
            refreshPreview();
        });
        wide(textureRow);
        auto* opacityRow = new QWidget(panel);
        auto* line = new QHBoxLayout(opacityRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(QStringLiteral("不透明度 :"), opacityRow));
        auto* bar = new QScrollBar(Qt::Horizontal, opacityRow);
        bar->setObjectName(QStringLiteral("Opacity"));
        bar->setRange(0, 100);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setFocusPolicy(Qt::StrongFocus);  // the arrow and page keys step it
        bar->setValue(surface.opacity[s]);
        auto* percent = new QLabel(QStringLiteral("%1%").arg(surface.opacity[s]), opacityRow);
        percent->setObjectName(QStringLiteral("OpacityLabel"));
        // Room for the widest value keeps the bar from changing its length as the number gains or
        // loses digits.
        percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
        line->addWidget(bar, 1);
        line->addWidget(percent);
        int& opacity = surface.opacity[s];
        // The value and the percentage follow the bar during a drag as well; only the redraw is
        // put off, and sliderReleased then draws the value already stored.
        connect(bar, &QScrollBar::valueChanged, this, [this, bar, percent, &opacity](int value) {
            opacity = value;
            percent->setText(QStringLiteral("%1%").arg(value));
            if (!bar->isSliderDown()) refreshPreview();  // a drag refreshes when it ends
        });
        connect(bar, &QScrollBar::sliderReleased, this, [this] { refreshPreview(); });
        wide(opacityRow);
        return panel;
    }

    PartSettings& settings = design_.parts[size_t(part)];
    switch (partKind(part)) {
    case PartKind::Text:
    case PartKind::Title:
    // The three text-like kinds share the colours, the font and the label switch. A title adds the
    // file-name choice, and a number adds zero suppression and the style list.
    case PartKind::Number: {
        const bool number = partKind(part) == PartKind::Number;
        panel->setObjectName(number                              ? QStringLiteral("panel124")
                             : partKind(part) == PartKind::Title ? QStringLiteral("panel164")
                                                                 : QStringLiteral("panel121"));
        colour(number ? "文字色の設定" : "文字色", "ForeColor", settings.foreColor[s]);
        colour(number ? "背景色の設定" : "背景色", "BackColor", settings.backColor[s]);
        colour(number ? "ラベルの文字色の設定" : "ラベルの文字色", "ExForeColor", settings.exForeColor[s]);
        colour(number ? "ラベルの影の色の設定" : "ラベルの影の色", "ExShadowColor", settings.exShadowColor[s]);
        auto* font = new QPushButton(QStringLiteral("フォントの設定"), panel);
        font->setObjectName(QStringLiteral("Font"));
        font->setAutoDefault(false);
        FontSpec& description = settings.font[s];
        connect(font, &QPushButton::clicked, this, [this, &description] {
            QFontDialog chooser(this);
            chooser.setOption(QFontDialog::DontUseNativeDialog);
            // The chooser lists installed families in points: show it what the stored face is.
            const QFont current = makeFont(description);
            QFont shown(QFontInfo(current).family());
            // The reverse of the conversion in fontSpecOf: 16 pixels are shown as 16 * 72 / 96 =
            // 12 points, and accepting 12 points stores 16 pixels again.
            shown.setPointSizeF(fontPixelHeight(description) * 72.0 / 96.0);
            shown.setWeight(current.weight());
            shown.setItalic(current.italic());
            chooser.setCurrentFont(shown);
            if (chooser.exec() != QDialog::Accepted) return;
            description = fontSpecOf(chooser.currentFont());
            refreshPreview();
        });
        wide(font);
        check("ラベルを表示する", "DrawEx", settings.drawEx[s]);
        if (partKind(part) == PartKind::Title)
            check("タイトルが無い場合はファイル名を表示", "ShowFileName", settings.showFileName[s]);
        if (number) {
            check("先頭のゼロを消す", "EraseZero", settings.eraseZero[s]);
            auto* styleRow = new QWidget(panel);
            auto* row = new QHBoxLayout(styleRow);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new QLabel(QStringLiteral("書式 :"), styleRow));
            auto* style = new QComboBox(styleRow);
            style->setObjectName(QStringLiteral("Style"));
            for (int i = 0; i < styleCount(part); ++i) {
                const std::string_view sample = sampleText(part, i);
                style->addItem(QString::fromUtf8(sample.data(), qsizetype(sample.size())));
            }
            style->setCurrentIndex(settings.style[s]);
            int& value = settings.style[s];
            // Connected after the list is filled and the stored style is chosen: adding the first
            // item to an empty combo box selects index 0 and would otherwise overwrite the stored
            // style.
            connect(style, &QComboBox::currentIndexChanged, this, [this, &value](int index) {
                // A combo box reports -1 when nothing is selected; the stored style is then kept,
                // as it has to remain an index into the samples.
                if (index < 0) return;
                value = index;
                refreshPreview();
            });
            row->addWidget(style, 1);
            wide(styleRow);
        }
        break;
    }
    case PartKind::ButtonStrip:
        panel->setObjectName(QStringLiteral("panel123"));
        colour("ビットマップの色の設定", "ForeColor", settings.foreColor[s]);
        break;
    case PartKind::Logo:
        panel->setObjectName(QStringLiteral("panel165"));
        colour("Color 1", "Color1", settings.color1[s]);
        colour("Color 2", "Color2", settings.color2[s]);
        break;
    case PartKind::LevelMeter:
        panel->setObjectName(QStringLiteral("panel166"));
        colour("Color 1", "Color1", settings.color1[s]);
        colour("Color 2", "Color2", settings.color2[s]);
        colour("Color 3", "Color3", settings.color3[s]);
        colour("背景色", "BackColor", settings.backColor[s]);
        break;
    case PartKind::ChannelLevel:
        panel->setObjectName(QStringLiteral("panel167"));
        colour("Color 1", "Color1", settings.color1[s]);
        colour("Color 2", "Color2", settings.color2[s]);
        colour("背景色", "BackColor", settings.backColor[s]);
        break;
    default: break;
    }
    return panel;
}

// Return without modifiers reaches the dialog's default handling only from the lists, the preview
// or a button of the button box. Elsewhere it is swallowed, so that finishing a texture path with
// Return does not close the dialog.
void DesignDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        QWidget* focus = focusWidget();
        const bool okHere = focus == parts_ || focus == upper_ || focus == lower_ || focus == previewArea_ ||
                            focus == previewView_ || (focus && qobject_cast<QDialogButtonBox*>(focus->parentWidget()));
        if (!okHere) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

std::vector<QWidget*> DesignDialog::pageControls() const {
    // The page's order: the three lists, the row buttons by id, the copy button, the preview.
    std::vector<QWidget*> all{parts_, upper_, lower_};
    // Takes in and out of the upper row, in and out of the lower row, then up and down of each,
    // which gives the ids 1029 to 1032 followed by 1071 to 1074.
    for (size_t i : {0, 1, 4, 5, 2, 3, 6, 7}) all.push_back(rowButtons_[i]);  // 1029, 1030, ... 1074
    all.push_back(copy_);
    all.push_back(previewView_);
    std::vector<QWidget*> usable;
    // Disabled controls are left out, so the copy button is missing while the selection has no
    // panel, and the positions after it shift by one.
    for (QWidget* widget : all)
        if (widget->isEnabled()) usable.push_back(widget);
    return usable;
}

std::vector<QWidget*> DesignDialog::panelControls() const {
    std::vector<QWidget*> controls;
    if (!panel_) return controls;
    // Child order is the order the panel was built in, row by row.
    for (QWidget* widget : panel_->findChildren<QWidget*>()) {
        if (widget->focusPolicy() & Qt::TabFocus && widget->isEnabled() && !widget->isHidden() && !widget->focusProxy())
            controls.push_back(widget);
    }
    return controls;
}

// Decides where Tab or Shift+Tab goes. Forward, the way runs from the tabs through the lists, the
// row buttons, the copy button and the panel to OK, Cancel and the tabs again; without a panel it
// goes from the last row button straight to OK. The preview is entered only backward, from OK, and
// leads on to the copy button or, if that is disabled, the last row button.
QWidget* DesignDialog::focusTarget(QWidget* from, bool next) const {
    const std::vector<QWidget*> page = pageControls();
    const std::vector<QWidget*> panel = panelControls();
    auto indexIn = [](const std::vector<QWidget*>& controls, QWidget* widget) -> int {
        // Climbs through the parents, so that focus in an inner widget of a control counts as
        // focus in the control itself.
        for (QWidget* w = widget; w; w = w->parentWidget())
            for (size_t i = 0; i < controls.size(); ++i)
                if (controls[i] == w) return int(i);
        return -1;
    };
    if (from == previewArea_) from = previewView_;

    if (from == tabs_) return next ? page.front() : cancel_;
    if (from == ok_) return next ? static_cast<QWidget*>(cancel_) : previewView_;
    if (from == cancel_) return next ? static_cast<QWidget*>(tabs_) : ok_;

    if (const int at = indexIn(panel, from); at >= 0) {
        if (next) return size_t(at) + 1 < panel.size() ? panel[size_t(at) + 1] : ok_;
        return at > 0 ? panel[size_t(at) - 1] : copy_;
    }
    const int at = indexIn(page, from);
    // Focus outside the known controls, or no focus at all, gives null, and focusNextPrevChild
    // then falls back to Qt's own order.
    if (at < 0) return nullptr;
    if (next) {
        if (from == copy_ && !panel.empty()) return panel.front();
        if (from == rowButtons_[7] && panel.empty()) return ok_;
        return size_t(at) + 1 < page.size() ? page[size_t(at) + 1] : ok_;
    }
    if (from == parts_) return tabs_;
    return at > 0 ? page[size_t(at) - 1] : tabs_;
}

bool DesignDialog::focusNextPrevChild(bool next) {
    QWidget* target = focusTarget(focusWidget(), next);
    if (!target) return QDialog::focusNextPrevChild(next);
    // The reason is passed on because widgets react to it; a line edit, for example, selects its
    // text when it is entered by Tab.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DesignDialog::accept() {
    // The design is this version's from now on, and in the settings file at once.
    upgradePlayerSettings(store_);
    savePlayerDesign(store_, design_);
    store_.flush();
    // The player is reloaded last, when the new design is already stored. The test asks whether a
    // side was returned, not for its value, so an open player showing Side-B, index 0, is reloaded
    // too.
    if (hooks_.reloadPlayer && hooks_.openPlayerSide && hooks_.openPlayerSide()) hooks_.reloadPlayer();
    QDialog::accept();
}

}  // namespace vorla
