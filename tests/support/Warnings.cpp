#include "support/Warnings.h"

#include "app/DisplayPlatform.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace velmora::test {

namespace {

// Warnings that say nothing about the program, each with the reason it is harmless; each
// is a regular expression for the whole text.
const QStringList HarmlessWarnings = {
    // The offscreen platform has no GPU; Qt WebEngine then draws in software, as wanted.
    QStringLiteral("No suitable graphics backend found"),
    // Chromium's own error pages (no such host, refused port) load a script in the format
    // Chromium 102 itself deprecates.
    QStringLiteral("(js: )?crbug/1173575, non-JS module files deprecated\\."),
    // The offscreen platform has no window system to raise, activate or decorate windows;
    // the window calls are right on a real display.
    QStringLiteral("This plugin does not support "
                   "(raise|requestActivate|propagateSizeHints|setParent|grabbing the keyboard)"
                   "(\\(\\))?"),
};

// A platform that cannot draw a window with an opacity says so when a test sets one; the
// program itself asks only where the platform can (on X11 this warning is a fault).
QStringList harmlessWarnings() {
    QStringList harmless = HarmlessWarnings;
    if (!platformSetsWindowOpacity(QGuiApplication::platformName()))
        harmless << QStringLiteral("This plugin does not support setting window opacity");
    return harmless;
}

} // namespace

void failOnUnexpectedWarnings() {
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!(%1)$).*").arg(harmlessWarnings().join(u'|')),
                           QRegularExpression::DotMatchesEverythingOption));
}

} // namespace velmora::test
