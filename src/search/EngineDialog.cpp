/*
 * Builds a search dialog from a Design and turns a click or Enter into a results address. Both
 * ways run the same handler, which notes the engine and then calls the virtual search().
 * CompilingEngineDialog answers that by building the address, passing it to compiled() and sending
 * the main window there.
 */
#include "search/EngineDialog.h"

#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "search/LastEngine.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace velmora::search {

EngineDialog::EngineDialog(const Design& design)
    : engine_(design.engine)
    , logo_(new EngineLogo(design.logo, design.serifLogo, this))
    , query_(new QLineEdit(this))
    , search_(new QPushButton(design.searchCaption, this))
    , cancel_(new QPushButton(design.cancelCaption, this)) {
    setWindowTitle(design.caption);
    twips::resize(this, 4680, 3090);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, design.background);
    setPalette(colours);
    setAutoFillBackground(true);

    logo_->setObjectName(QStringLiteral("Logo"));
    query_->setObjectName(design.queryName);
    search_->setObjectName(design.searchName);
    cancel_->setObjectName(design.cancelName);
    // The layout is in twips with margins of 120: 120 + 4440 + 120 makes the width of 4680, and
    // the buttons fill 120 to 2280 and 2400 to 4560.
    twips::place(logo_, 120, 120, 4440, 1095);
    twips::place(query_, 120, 1320, 4440, 375);
    twips::place(search_, 120, 2400, 2160, 495);
    twips::place(cancel_, 2400, 2400, 2160, 495);

    // The address box's phrases go to the engine searched with last.
    const auto searchNoted = [this] {
        // Without a settings store the search still runs; it is just not noted.
        if (services().settings)
            noteEngineUsed(*services().settings, engine_);
        search();
    };
    // search() and cancel() are pure virtual here. The handlers call them only when a signal
    // fires, not while this constructor runs.
    connect(search_, &QPushButton::clicked, this, searchNoted);
    connect(query_, &QLineEdit::returnPressed, this, searchNoted);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
}

QString EngineDialog::resultsAddress() const {
    return search::resultsAddress(engine_, query_->text());
}

void CompilingEngineDialog::AdressCompiling() {
    const QString address = resultsAddress();
    // The address is built once, so the one a subclass keeps is the one that is opened. The call
    // comes before the window is shown and navigated.
    compiled(queryBox()->text(), address);
    showMainWindow();
    NavigateMainWindow(address);
    hide();
}

// Does nothing by default, so a dialog that keeps no record of its searches needs no override.
void CompilingEngineDialog::compiled(const QString&, const QString&) {}

void CompilingEngineDialog::search() {
    AdressCompiling();
}

void CompilingEngineDialog::cancel() {
    close();
}

QColor highlight3D() {
    return QApplication::palette().color(QPalette::Light);
}

} // namespace velmora::search
