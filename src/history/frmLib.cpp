#include "history/frmLib.h"

#include "app/MainWindow.h"
#include "app/Twips.h"
#include "history/JournalFile.h"
#include "history/JournalModel.h"
#include "history/UniformRowsView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace velmora {

namespace {

const QString InitialText = QStringLiteral("Ссылки");

} // namespace

frmLib::frmLib()
    : cboHref(new QComboBox(this))
    , lines_(new JournalModel(this)) {
    setWindowTitle(QStringLiteral("Журнал"));
    twips::resize(this, 3270, 885);

    cboHref->setObjectName(QStringLiteral("cboHref"));
    cboHref->setEditable(true);
    // The address is what the user typed: no inline completion from the journal.
    cboHref->setCompleter(nullptr);
    cboHref->setInsertPolicy(QComboBox::NoInsert);
    // A journal of millions of lines opens and drops down at once: the list is a model over
    // the file's bytes, shown by a view whose rows all have one height. Nothing may walk every
    // row: neither the box's size (taken from its place, not its contents) nor a completer.
    cboHref->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboHref->setView(new UniformRowsView(cboHref));
    cboHref->setModel(lines_);
    cboHref->setCompleter(nullptr);
    cboHref->installEventFilter(this);
    // The opened list is as wide as its widest row on show, so that no address is cut.
    cboHref->view()->window()->installEventFilter(this);
    connect(cboHref->view()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &frmLib::fitListWidth);
    cboHref->setCurrentIndex(-1);
    cboHref->setEditText(InitialText);
    twips::place(cboHref, 60, 60, 3150, 315);

    struct ButtonRow {
        const char* name;
        QString caption;
        int left;
        void (frmLib::*action)();
    };
    const ButtonRow buttons[] = {
        {"UserControl11", QStringLiteral("Переход"), 60, &frmLib::go},
        {"UserControl12", QStringLiteral("Очистить"), 1110, &frmLib::clear},
        {"UserControl13", QStringLiteral("Вернуться"), 2160, &frmLib::back},
    };
    for (const ButtonRow& row : buttons) {
        auto* button = twips::control<QPushButton>(this, QString::fromLatin1(row.name), row.left,
                                                   435, 1050, 375, row.caption);
        connect(button, &QPushButton::clicked, this, row.action);
    }
}

bool frmLib::eventFilter(QObject* watched, QEvent* event) {
    // The opening list takes the focus from the box's editor, and the box would then look for
    // its text among all the rows; the list's opening is no end of an edit.
    if (watched == cboHref && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) {
        const QSignalBlocker quiet(cboHref->lineEdit());
        cboHref->event(event);
        return true;
    }
    if (watched == cboHref->view()->window() && event->type() == QEvent::Show)
        fitListWidth();
    return Window::eventFilter(watched, event);
}

void frmLib::fitListWidth() {
    QAbstractItemView* view = cboHref->view();
    QWidget* list = view->window();
    if (!list->isVisible())
        return;
    // Only the rows on show are measured: the journal may hold millions.
    const QFontMetrics metrics(view->font());
    const int viewportHeight = view->viewport()->height();
    int widest = 0;
    for (int row = std::max(0, view->indexAt(QPoint(1, 1)).row()); row < lines_->rowCount();
         ++row) {
        const QModelIndex index = lines_->index(row, 0);
        if (view->visualRect(index).top() >= viewportHeight)
            break;
        widest = std::max(widest, metrics.horizontalAdvance(index.data().toString()));
    }
    // Beside the text: the row's own margins, the list's frame and its scroll bar.
    const int margins = 4 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const int around = list->width() - view->viewport()->width();
    const QRect screen = list->screen() != nullptr ? list->screen()->availableGeometry()
                                                   : QRect(list->pos(), list->size());
    const int width =
        std::min(screen.width(), std::max({list->width(), widest + margins + around}));
    if (width == list->width())
        return;
    QRect place(list->pos(), QSize(width, list->height()));
    if (place.right() > screen.right())
        place.moveRight(screen.right());
    if (place.left() < screen.left())
        place.moveLeft(screen.left());
    list->setGeometry(place);
}

void frmLib::load() {
    libfileopen();
}

void frmLib::libfileopen() {
    std::optional<JournalLines> journal = readJournal();
    if (!journal)
        return;
    // The box takes its first row when it gets rows; the text stays what it was.
    const QString text = cboHref->currentText();
    lines_->append(std::move(*journal));
    cboHref->setCurrentIndex(-1);
    cboHref->setEditText(text);
}

void frmLib::go() {
    NavigateMainWindow(cboHref->currentText());
    showMainWindow();
    hide();
}

void frmLib::clear() {
    lines_->clear();
    cboHref->setEditText(QString());
    clearJournal();
}

void frmLib::back() {
    hide();
    showMainWindow();
}

} // namespace velmora
