/*
 * Runs a text search in one web page and shows which match is current. Typing, Enter and the arrow
 * buttons all lead to find(), which starts the search and fills in the count when the engine
 * answers. close() clears the highlights but keeps the text, and open() searches for that text
 * again.
 */
#include "webengine/FindBar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace velmora {

FindBar::FindBar(QWebEnginePage* page, QWidget* parent)
    : QWidget(parent)
    , page_(page)
    , text_(new QLineEdit(this))
    , count_(new QLabel(this)) {
    setObjectName(QStringLiteral("FindBar"));
    text_->setObjectName(QStringLiteral("FindText"));
    text_->setPlaceholderText(QStringLiteral("Найти на странице"));
    count_->setObjectName(QStringLiteral("FindCount"));

    auto* previous = new QToolButton(this);
    previous->setObjectName(QStringLiteral("FindPrevious"));
    previous->setText(QStringLiteral("▲"));
    previous->setToolTip(QStringLiteral("Предыдущее совпадение (Shift+Enter)"));
    auto* next = new QToolButton(this);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setText(QStringLiteral("▼"));
    next->setToolTip(QStringLiteral("Следующее совпадение (Enter)"));
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("FindClose"));
    closeButton->setText(QStringLiteral("✕"));
    closeButton->setToolTip(QStringLiteral("Закрыть (Esc)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(QStringLiteral("Найти:"), this));
    layout->addWidget(text_, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(count_);
    layout->addWidget(closeButton);

    connect(text_, &QLineEdit::textChanged, this, [this] { find(false); });
    // returnPressed carries no modifiers, so Shift is read from the application's keyboard state.
    connect(text_, &QLineEdit::returnPressed, this, [this] {
        const bool backward = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
        find(backward);
    });
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    // A child widget would otherwise appear together with its parent.
    hide();
}

QString FindBar::countText(int active, int total) {
    if (total <= 0)
        return QStringLiteral("Не найдено");
    return QStringLiteral("%1 из %2").arg(active).arg(total);
}

void FindBar::open() {
    show();
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
    // close() removed the highlights, so text kept from the last use has to be searched for again.
    if (!text_->text().isEmpty())
        find(false);
}

void FindBar::close() {
    hide();
    count_->clear();
    // An empty search string makes the engine drop its highlights.
    page_->findText(QString());
    if (parentWidget())
        parentWidget()->setFocus();
}

void FindBar::findNext() {
    find(false);
}

void FindBar::findPrevious() {
    find(true);
}

void FindBar::find(bool backward) {
    const QString text = text_->text();
    if (text.isEmpty()) {
        count_->clear();
        page_->findText(QString());
        return;
    }
    // The result arrives asynchronously, perhaps after the bar is gone. The callback therefore
    // holds a guarded pointer to the label instead of this, and can still call countText() because
    // that is static.
    QPointer<QLabel> count = count_;
    const auto flags = backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags();
    page_->findText(text, flags, [count](const QWebEngineFindTextResult& result) {
        if (count)
            count->setText(countText(result.activeMatch(), result.numberOfMatches()));
    });
}

// Escape pressed in the text box gets here because QLineEdit leaves it unhandled and Qt passes it
// on to the parent.
void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velmora
