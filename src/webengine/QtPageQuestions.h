#pragma once

#include "platform/Dialogs.h"

#include <QObject>
#include <memory>

class QWebEnginePage;
class QWidget;

namespace velmora {

class SessionDecisions;

// Asks the user what a page needs answered: a certificate the view cannot trust, a sign-in
// of a site or a proxy, a permission (location, notifications, camera, ...). Answers the
// user asked to be kept last until the program ends, for every page of the page's profile.
class QtPageQuestions final : public QObject {
    Q_OBJECT
public:
    QtPageQuestions(QWebEnginePage* page, QWidget* owner, std::shared_ptr<Dialogs> dialogs);

private:
    SessionDecisions& decisions() const;

    QWebEnginePage* page_;
    QWidget* owner_;
    std::shared_ptr<Dialogs> dialogs_;
};

} // namespace velmora
