/*
 * Builds the window that steers the content filter and shows what it is doing. The constructor
 * lays out the widgets without touching the service; load() takes the shared service, fills the
 * widgets and connects its signals. From then on the service holds the state: a click calls it,
 * and the window redraws when it reports back, through fillLists() for the lists and showPage()
 * for the page on screen. fillLists() ends with showPage(), so a change of lists refreshes the
 * site box and the count as well. showFor() chooses the browser window whose page is described.
 */
#include "pagetools/frmContentFilter.h"

#include "app/BrowserWindow.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "contentfilter/ContentFilterService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::pagetools {

namespace {

const QString UpdateCaption = QStringLiteral("&Обновить сейчас");
const QString StopCaption = QStringLiteral("&Остановить обновление");

// The order must match the header labels set in the constructor. NameColumn also carries the
// list's id under Qt::UserRole, which is how a row is traced back to its list.
enum Column { NameColumn, RulesColumn, SkippedColumn, UpdatedColumn, StateColumn };

// Returns the widget it was given, so that a widget can be created, named and stored in its member
// in one expression.
template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

QString blockedCountText(int count) {
    return QStringLiteral("Заблокировано запросов на этой странице: %1").arg(count);
}

// The four connections made at the end lead to methods that return when service_ is null, so they
// can be made before load() has fetched the service. Connections to the service itself have to
// wait for load().
frmContentFilter::frmContentFilter() {
    setWindowTitle(QStringLiteral("Блокировка рекламы"));
    resize(720, 560);

    auto* layout = new QVBoxLayout(this);
    chkEnabled =
        named(new QCheckBox(QStringLiteral("&Блокировать рекламу и слежку"), this), "chkEnabled");
    layout->addWidget(chkEnabled);

    auto* listsLabel = new QLabel(QStringLiteral("&Списки фильтров:"), this);
    layout->addWidget(listsLabel);
    lstLists = named(new QTreeWidget(this), "lstLists");
    lstLists->setRootIsDecorated(false);
    lstLists->setHeaderLabels({QStringLiteral("Список"), QStringLiteral("Правил"),
                               QStringLiteral("Пропущено"), QStringLiteral("Обновлён"),
                               QStringLiteral("Состояние")});
    lstLists->header()->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    lstLists->header()->setStretchLastSection(true);
    listsLabel->setBuddy(lstLists);
    layout->addWidget(lstLists, 2);

    auto* addRow = new QHBoxLayout;
    cboAddress = named(new QComboBox(this), "cboAddress");
    cboAddress->setEditable(true);
    // Without NoInsert the combo box would add typed text as an item of its own with no address
    // stored in it. addList() would then find that item and read an empty address.
    cboAddress->setInsertPolicy(QComboBox::NoInsert);
    cboAddress->lineEdit()->setPlaceholderText(QStringLiteral("Адрес списка: https://..."));
    // The visible text joins name and address, while the item's data holds the address alone.
    // addList() goes from the text back to that data.
    for (const contentfilter::OfferedList& offered : contentfilter::offeredLists())
        cboAddress->addItem(QStringLiteral("%1 — %2").arg(offered.name, offered.address),
                            offered.address);
    // A combo box selects the first item it is given; -1 empties the field again, so that the
    // placeholder shows and nothing is offered for adding by accident.
    cboAddress->setCurrentIndex(-1);
    addRow->addWidget(cboAddress, 1);
    cmdAdd = named(new QPushButton(QStringLiteral("&Добавить"), this), "cmdAdd");
    cmdRemove = named(new QPushButton(QStringLiteral("&Удалить"), this), "cmdRemove");
    cmdUpdate = named(new QPushButton(UpdateCaption, this), "cmdUpdate");
    addRow->addWidget(cmdAdd);
    addRow->addWidget(cmdRemove);
    addRow->addWidget(cmdUpdate);
    layout->addLayout(addRow);
    prgUpdate = named(new QProgressBar(this), "prgUpdate");
    prgUpdate->hide();
    layout->addWidget(prgUpdate);

    // Kept in a member because fillLists() rewrites the text with the rule counts. The buddy set
    // below makes the label's mnemonic lead to the editor.
    rulesLabel_ = new QLabel(QStringLiteral("&Мои правила"), this);
    QLabel* rulesLabel = rulesLabel_;
    layout->addWidget(rulesLabel);
    txtMyRules = named(new QPlainTextEdit(this), "txtMyRules");
    txtMyRules->setPlaceholderText(QStringLiteral("||реклама.example^\n##.рекламный-блок"));
    rulesLabel->setBuddy(txtMyRules);
    layout->addWidget(txtMyRules, 1);
    cmdSaveRules =
        named(new QPushButton(QStringLiteral("Сохранить &правила"), this), "cmdSaveRules");
    auto* rulesRow = new QHBoxLayout;
    rulesRow->addStretch(1);
    rulesRow->addWidget(cmdSaveRules);
    layout->addLayout(rulesRow);

    chkAllowSite =
        named(new QCheckBox(QStringLiteral("&Не блокировать на этом сайте"), this), "chkAllowSite");
    layout->addWidget(chkAllowSite);
    lblBlocked = named(new QLabel(blockedCountText(0), this), "lblBlocked");
    layout->addWidget(lblBlocked);
    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblStatus);

    connect(cmdAdd, &QPushButton::clicked, this, &frmContentFilter::addList);
    connect(cboAddress->lineEdit(), &QLineEdit::returnPressed, this, &frmContentFilter::addList);
    connect(cmdRemove, &QPushButton::clicked, this, &frmContentFilter::removeList);
    connect(cmdSaveRules, &QPushButton::clicked, this, &frmContentFilter::saveRules);
}

// With no service the window stays visible but disabled, with the reason in the status line, and
// none of the connections below are made.
void frmContentFilter::load() {
    service_ = services().contentFilter;
    if (!service_) {
        setEnabled(false);
        lblStatus->setText(QStringLiteral("Блокировка рекламы не запущена."));
        return;
    }
    contentfilter::ContentFilterService* service = service_.get();
    chkEnabled->setChecked(service->enabled());
    txtMyRules->setPlainText(service->userRules());
    // The check boxes are connected through clicked, which setChecked() does not emit. fillLists()
    // and showPage() can therefore set them from the service's state without sending that state
    // back as if the user had chosen it.
    connect(chkEnabled, &QCheckBox::clicked, service,
            &contentfilter::ContentFilterService::setEnabled);
    // One button both starts and stops an update. The service's own state decides which, not the
    // caption, so a caption that lags behind cannot reverse the meaning of a click.
    connect(cmdUpdate, &QPushButton::clicked, service, [this, service] {
        if (service->updating()) {
            service->stopUpdate();
            return;
        }
        // A range of 0 to 0 makes Qt draw a busy bar until the first progress report brings a
        // total. The bar and caption are set before updateNow(), so that a finish reported during
        // that call would still have the last word.
        prgUpdate->setRange(0, 0);
        prgUpdate->show();
        cmdUpdate->setText(StopCaption);
        service->updateNow();
    });
    connect(service, &contentfilter::ContentFilterService::updateProgress, this,
            [this](int done, int total) {
                // With 2 of 5 done the bar reads "2 из 5". The bar is shown and the caption set
                // here too, so an update that was not started with this button can still be
                // followed and stopped.
                prgUpdate->setRange(0, total);
                prgUpdate->setValue(done);
                prgUpdate->setFormat(QStringLiteral("%1 из %2").arg(done).arg(total));
                prgUpdate->show();
                cmdUpdate->setText(StopCaption);
            });
    connect(service, &contentfilter::ContentFilterService::updateFinished, this, [this] {
        prgUpdate->hide();
        cmdUpdate->setText(UpdateCaption);
    });
    connect(service, &contentfilter::ContentFilterService::listsChanged, this,
            &frmContentFilter::fillLists);
    connect(service, &contentfilter::ContentFilterService::blockedChanged, this,
            &frmContentFilter::showPage);
    // The site is looked up at the moment of the click instead of being captured, since the page
    // may have changed since the connection was made.
    connect(chkAllowSite, &QCheckBox::clicked, this, [this](bool allowed) {
        const QString site = siteOnScreen();
        if (!site.isEmpty() && service_)
            service_->setSiteAllowed(site, allowed);
    });
    fillLists();
    showFor(findMainWindow());
}

// The old window is disconnected first; otherwise its navigation would go on refreshing this
// window, and passing the same window twice would connect it twice. A null window is accepted and
// leaves the site part empty and disabled.
void frmContentFilter::showFor(BrowserWindow* window) {
    if (browser_)
        disconnect(browser_, nullptr, this, nullptr);
    browser_ = window;
    if (window)
        connect(window, &BrowserWindow::NavigationCompleted, this, &frmContentFilter::showPage);
    showPage();
}

QString frmContentFilter::siteOnScreen() const {
    if (!browser_ || browser_->webView() == nullptr)
        return {};
    const QUrl url(browser_->webView()->LocationURL());
    return url.scheme() == u"http" || url.scheme() == u"https" ? url.host() : QString();
}

void frmContentFilter::showPage() {
    const QString site = siteOnScreen();
    chkAllowSite->setEnabled(service_ && !site.isEmpty());
    chkAllowSite->setText(site.isEmpty()
                              ? QStringLiteral("&Не блокировать на этом сайте")
                              : QStringLiteral("&Не блокировать на этом сайте (%1)").arg(site));
    // The order of the tests matters: siteAllowed() is reached only with a service present and a
    // site to ask about.
    chkAllowSite->setChecked(service_ && !site.isEmpty() && service_->siteAllowed(site));
    int blocked = 0;
    // The count is looked up by the full encoded page address, not by the host, so two pages of
    // one site are asked about separately. With no service or page it stays 0.
    if (service_ && browser_ && browser_->webView() != nullptr)
        blocked = service_->state()->blockedOn(
            QUrl(browser_->webView()->LocationURL()).toString(QUrl::FullyEncoded).toStdString());
    lblBlocked->setText(blockedCountText(blocked));
}

// Rebuilds the whole tree from the service. The id of the current row is copied first, because
// clear() deletes the items; the row with the same id becomes current again, if that list still
// exists.
void frmContentFilter::fillLists() {
    if (!service_)
        return;
    const QString current = lstLists->currentItem()
                                ? lstLists->currentItem()->data(0, Qt::UserRole).toString()
                                : QString();
    lstLists->clear();
    const QLocale russian(QLocale::Russian);
    for (const contentfilter::FilterList& list : service_->lists()) {
        auto* item = new QTreeWidgetItem(lstLists);
        item->setData(NameColumn, Qt::UserRole, list.id);
        item->setText(NameColumn, list.name);
        item->setToolTip(NameColumn, list.subscription() ? list.address : list.systemPath);
        // Network filters and hiding rules are shown as one sum: 30000 and 12000 appear as 42000,
        // with Russian digit grouping.
        item->setText(RulesColumn, russian.toString(qulonglong(list.stats.networkFilters +
                                                               list.stats.hidingRules)));
        item->setText(SkippedColumn, russian.toString(qulonglong(list.stats.skipped)));
        // A subscription shows its last update in local time, or that it has not been loaded yet
        // while that time is invalid. A list that is not a subscription is marked as the system's
        // copy.
        const QString updated =
            list.subscription()
                ? (list.updated.isValid()
                       ? russian.toString(list.updated.toLocalTime(), QLocale::ShortFormat)
                       : QStringLiteral("ещё не загружен"))
                : QStringLiteral("копия системы");
        item->setText(UpdatedColumn, updated);
        // A running fetch hides an earlier error in this column, and an error hides the ordinary
        // states. The tooltip keeps the error text during the fetch.
        QString state = list.error;
        if (service_->fetching(list.id))
            state = QStringLiteral("загружается...");
        else if (state.isEmpty())
            state = list.subscription() && !list.updated.isValid() ? QStringLiteral("нет копии")
                                                                   : QStringLiteral("в работе");
        item->setText(StateColumn, state);
        item->setToolTip(StateColumn, list.error);
        if (list.id == current)
            lstLists->setCurrentItem(item);
    }
    const contentfilter::ListStats& mine = service_->userRulesStats();
    rulesLabel_->setText(
        QStringLiteral("&Мои правила (в работе: %1, пропущено: %2)")
            .arg(russian.toString(qulonglong(mine.networkFilters + mine.hidingRules)),
                 russian.toString(qulonglong(mine.skipped))));
    // While a build runs, the time of the previous one is left out. With neither a build nor an
    // engine, the status begins with the build notes. The text replaces an error that addList() or
    // saveRules() put there.
    QStringList status;
    if (service_->building())
        status << QStringLiteral("Фильтры собираются...");
    else if (service_->state()->engine())
        status << (service_->lastFromCache()
                       ? QStringLiteral("Фильтры прочитаны из кэша за %1 мс.")
                       : QStringLiteral("Фильтры собраны из списков за %1 мс."))
                      .arg(service_->lastBuildMs());
    status << service_->buildNotes();
    if (!service_->enabled())
        status << QStringLiteral("Блокировка выключена.");
    lblStatus->setText(status.join(u'\n'));
    chkEnabled->setChecked(service_->enabled());
    showPage();
}

void frmContentFilter::addList() {
    if (!service_)
        return;
    // An offered entry shows "name — address", which is not itself an address, so its stored data
    // is used. Text that matches no entry is taken as a typed address, with surrounding spaces
    // removed.
    const int offered = cboAddress->findText(cboAddress->currentText());
    const QString address = offered >= 0 ? cboAddress->itemData(offered).toString()
                                         : cboAddress->currentText().trimmed();
    if (address.isEmpty())
        return;
    QString error;
    // On failure the typed address stays in the field, so that it can be corrected and sent again.
    if (!service_->addList(address, &error)) {
        lblStatus->setText(error);
        return;
    }
    cboAddress->setCurrentIndex(-1);
    cboAddress->clearEditText();
    cmdUpdate->setText(StopCaption);
    prgUpdate->setRange(0, 0);
    prgUpdate->show();
}

// Only the service is told here. The row goes away when listsChanged brings fillLists() round.
void frmContentFilter::removeList() {
    if (!service_ || lstLists->currentItem() == nullptr)
        return;
    service_->removeList(lstLists->currentItem()->data(NameColumn, Qt::UserRole).toString());
}

// On failure the editor keeps its text. load() is the one place that fills the editor, so a
// refresh of the lists does not overwrite rules that are still being typed.
void frmContentFilter::saveRules() {
    if (!service_)
        return;
    QString error;
    if (!service_->setUserRules(txtMyRules->toPlainText(), &error))
        lblStatus->setText(error);
}

} // namespace velmora::pagetools
