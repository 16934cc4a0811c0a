#include "shell/AddressSuggestions.h"

#include "shell/SuggestionSearch.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <algorithm>

namespace velmora {

namespace {

constexpr int MinimumWidthInCharacters = 60;

} // namespace

AddressSuggestions::AddressSuggestions(QComboBox* box, const QString& folder)
    : QObject(box)
    , box_(box)
    , popup_(new QListWidget(box))
    , latest_(std::make_shared<std::atomic<quint64>>(0)) {
    popup_->setObjectName(QStringLiteral("AddressSuggestions"));
    // A window of its own under the box that never takes the focus from it.
    popup_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setSelectionMode(QAbstractItemView::SingleSelection);
    popup_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup_->setUniformItemSizes(true);
    popup_->setTextElideMode(Qt::ElideMiddle);
    popup_->setMouseTracking(true);
    // The window never is the active one: its chosen row keeps the colours of a chosen row.
    QPalette colours = popup_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    popup_->setPalette(colours);
    popup_->hide();
    connect(popup_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pick(popup_->row(item)); });
    connect(popup_, &QListWidget::itemEntered, this,
            [this](QListWidgetItem* item) { popup_->setCurrentItem(item); });

    auto* search = new SuggestionSearch(folder, latest_);
    search->moveToThread(&thread_);
    search_ = search;
    connect(&thread_, &QThread::finished, search, &QObject::deleteLater);
    connect(search, &SuggestionSearch::found, this, &AddressSuggestions::show);
    thread_.setObjectName(QStringLiteral("AddressSuggestions"));
    thread_.start(QThread::LowPriority);

    // Only what the user types asks for suggestions; the box's own changes of its text do not.
    connect(box_->lineEdit(), &QLineEdit::textEdited, this, &AddressSuggestions::request);
    // Installed after the window's own key handling, so it sees the keys first.
    box_->installEventFilter(this);
    box_->window()->installEventFilter(this);
}

AddressSuggestions::~AddressSuggestions() {
    latest_->store(~quint64(0));
    thread_.quit();
    thread_.wait();
}

template <typename Call> void AddressSuggestions::post(Call call) {
    if (SuggestionSearch* search = search_)
        QMetaObject::invokeMethod(
            search, [search, call] { call(*search); }, Qt::QueuedConnection);
}

void AddressSuggestions::request(const QString& typed) {
    const quint64 number = latest_->fetch_add(1) + 1;
    if (typed.trimmed().isEmpty()) {
        hide();
        return;
    }
    post([number, typed](SuggestionSearch& search) { search.search(number, typed); });
}

void AddressSuggestions::show(quint64 number, const QString& typed, const QStringList& addresses) {
    // A result for a text the box no longer holds is of no use.
    if (number != latest_->load() || typed != box_->lineEdit()->text())
        return;
    if (addresses.isEmpty() || !box_->hasFocus()) {
        hide();
        Q_EMIT shown();
        return;
    }
    popup_->clear();
    popup_->addItems(addresses);
    popup_->setCurrentRow(-1);
    place();
    popup_->show();
    popup_->raise();
    Q_EMIT shown();
}

void AddressSuggestions::place() {
    const int rows = popup_->count();
    const int rowHeight = std::max(popup_->sizeHintForRow(0), 1);
    const int frame = popup_->frameWidth() * 2;
    const int width = std::max(box_->width(),
                               popup_->fontMetrics().averageCharWidth() * MinimumWidthInCharacters);
    QRect area(box_->mapToGlobal(QPoint(0, box_->height())),
               QSize(width, rows * rowHeight + frame));
    if (const QScreen* screen = box_->screen()) {
        const QRect available = screen->availableGeometry();
        area.setWidth(std::min(area.width(), available.width()));
        if (area.right() > available.right())
            area.moveRight(available.right());
        // No room below the box: the list goes above it.
        if (area.bottom() > available.bottom())
            area.moveBottom(box_->mapToGlobal(QPoint(0, 0)).y() - 1);
    }
    popup_->setGeometry(area);
}

void AddressSuggestions::hide() {
    popup_->hide();
}

void AddressSuggestions::pick(int row) {
    if (row < 0 || row >= popup_->count())
        return;
    const QString address = popup_->item(row)->text();
    hide();
    latest_->fetch_add(1);
    box_->lineEdit()->setText(address);
    Q_EMIT picked(address);
}

void AddressSuggestions::moveSelection(int step) {
    // Past the last row nothing is chosen; Up from there chooses the last one again.
    const int rows = popup_->count();
    int row = popup_->currentRow() + step;
    if (row < -1)
        row = rows - 1;
    else if (row >= rows)
        row = -1;
    popup_->setCurrentRow(row);
}

bool AddressSuggestions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_->window() && watched != box_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            hide();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched != box_)
        return false;
    if (event->type() == QEvent::FocusIn) {
        post([](SuggestionSearch& search) { search.prepare(); });
        return false;
    }
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) {
        // A search under way is of no more use.
        latest_->fetch_add(1);
        hide();
        post([](SuggestionSearch& search) { search.release(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress || !popup_->isVisible())
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Escape:
        latest_->fetch_add(1);
        hide();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (popup_->currentRow() >= 0) {
            pick(popup_->currentRow());
            return true;
        }
        // Nothing chosen: the box goes to what was typed, as without the list.
        latest_->fetch_add(1);
        hide();
        return false;
    default:
        return false;
    }
}

} // namespace velmora
