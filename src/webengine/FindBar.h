#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEnginePage;

namespace velmora {

// Find in page: a text box, next and previous, the count of matches ("3 из 12"); Esc closes.
class FindBar final : public QWidget {
    Q_OBJECT
public:
    FindBar(QWebEnginePage* page, QWidget* parent);

    void open();
    void close();
    void findNext();
    void findPrevious();

    // "3 из 12", or "Не найдено" when nothing matches.
    static QString countText(int active, int total);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void find(bool backward);

    QWebEnginePage* page_;
    QLineEdit* text_;
    QLabel* count_;
};

} // namespace velmora
