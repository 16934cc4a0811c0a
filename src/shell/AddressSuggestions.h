#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>

class QComboBox;
class QListWidget;

namespace velmora {

class SuggestionSearch;

// Suggestions under an address box: as the user types, a list of up to twelve addresses from
// the journal, the favorites and fdb.txt that match the text. The typed text stays as it is
// until the user picks one: with the mouse, or with the arrow keys and Enter. Esc closes the
// list. The search runs on a thread of its own, so typing never waits for it.
class AddressSuggestions final : public QObject {
    Q_OBJECT
public:
    // Attaches to the box; the files are looked for in `folder`.
    AddressSuggestions(QComboBox* box, const QString& folder);
    ~AddressSuggestions() override;

    QListWidget* popup() const { return popup_; }

Q_SIGNALS:
    // The user picked an address; the box holds it already.
    void picked(const QString& address);
    // A search's result is shown (or, when empty, the list is closed).
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void request(const QString& typed);
    // Runs a call of the search on its thread.
    template <typename Call> void post(Call call);
    void show(quint64 number, const QString& typed, const QStringList& addresses);
    void hide();
    void pick(int row);
    void moveSelection(int step);
    void place();

    QComboBox* box_;
    QListWidget* popup_;
    std::shared_ptr<std::atomic<quint64>> latest_;
    QThread thread_;
    QPointer<SuggestionSearch> search_;
};

} // namespace velmora
