#pragma once

#include "app/Window.h"

#include <QByteArray>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <array>

namespace velmora::pagetools {

// A plain-text box that lays out and colours only the lines it shows, as they come into view:
// a page of megabytes opens, scrolls and finds as fast as a box without colours.
class SourceBox final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SourceBox(QWidget* parent = nullptr);

    // Replaces the text; `passes` gives the colour pass of every character of it (0 for the
    // box's default colour, 1 to 3 for the passes of colourPasses()).
    void setSource(const QString& text, QByteArray passes);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void colourLinesInView();

    QByteArray passes_;
    std::array<QTextCharFormat, 4> formats_;
};

// The HTML source window: one text box with the page's markup, tags, brace blocks and script
// blocks coloured. It opens at its stored place, kept inside the screen's visible area.
class Frmhtml final : public Window {
    Q_OBJECT
public:
    Frmhtml();

    // Replaces the whole text by the markup and colours it; the caret is at the start.
    void showSource(const QString& markup);

    QPlainTextEdit* textBox() const { return Text1; }

private:
    SourceBox* Text1 = nullptr;
};

} // namespace velmora::pagetools
