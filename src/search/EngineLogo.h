#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace velmora::search {

// An engine's logo, painted as its name in the engine's colours, scaled to fill the widget.
class EngineLogo : public QWidget {
    Q_OBJECT
public:
    struct Part {
        QString text;
        QColor colour;
    };

    EngineLogo(QList<Part> parts, bool serif, QWidget* parent);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Part> parts_;
    bool serif_;
};

} // namespace velmora::search
