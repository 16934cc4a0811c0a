#pragma once

#include "app/Window.h"
#include "search/EngineLogo.h"
#include "search/SearchEngines.h"

#include <QColor>
#include <QString>

class QLineEdit;
class QPushButton;

namespace velmora::search {

// A search engine's dialog: the engine's logo, a query box, a search button and a cancel
// button. Enter in the query box searches as the search button does.
class EngineDialog : public Window {
    Q_OBJECT
public:
    QLineEdit* queryBox() const { return query_; }

    // The results address for what the dialog holds now.
    virtual QString resultsAddress() const;

protected:
    struct Design {
        Engine engine;
        QString caption;
        QColor background;
        QString queryName;
        QString searchName;
        QString searchCaption;
        QString cancelName;
        QString cancelCaption;
        QList<EngineLogo::Part> logo;
        bool serifLogo = false;
    };

    explicit EngineDialog(const Design& design);

    EngineLogo* logo() const { return logo_; }

    virtual void search() = 0;
    virtual void cancel() = 0;

private:
    Engine engine_;
    EngineLogo* logo_;
    QLineEdit* query_;
    QPushButton* search_;
    QPushButton* cancel_;
};

// The six older dialogs: a search shows the main window, sends it to the results and hides
// the dialog (which keeps its query); cancel unloads the dialog.
class CompilingEngineDialog : public EngineDialog {
    Q_OBJECT
public:
    void AdressCompiling();

protected:
    using EngineDialog::EngineDialog;

    // Called by every search with the query read and the address built.
    virtual void compiled(const QString& query, const QString& address);

    void search() override;
    void cancel() override;
};

// The background of the AltaVista and Wikipedia dialogs: the system's 3-D highlight colour.
QColor highlight3D();

} // namespace velmora::search
