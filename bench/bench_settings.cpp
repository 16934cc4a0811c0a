// The settings store's cost as the user meets it: the "Спрашивать, куда сохранять" box of the
// downloads window toggled, timed from the click until the new value is in the settings file
// on disk (the event loop's turn included), in a file holding the settings of a used program
// (three profiles, the messenger paths, the page tools, the engines: 40 values). Prints the
// median, the slowest and the mean of the toggles, against one frame at 60 Hz (16.7 ms), and
// the same for ten toggles in one turn of the event loop (a burst, as a held key gives).
#include "app/Config.h"
#include "app/Services.h"
#include "app/SettingsStore.h"
#include "app/WindowRegistry.h"
#include "downloads/DownloadsWindows.h"
#include "downloads/frmDownloads.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

constexpr int Toggles = 200;

bool fileSays(const QString& path, bool on) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    return text.contains(on ? "=True" : "=False");
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double value : ms)
        sum += value;
    std::printf("%-34s median %7.3f ms  max %7.3f ms  mean %7.3f ms  (%zu runs; a frame is "
                "16.7 ms)\n",
                what, ms[ms.size() / 2], ms.back(), sum / double(ms.size()), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TestEnvironment env;
    const QString ini = env.file(QStringLiteral("settings.ini"));
    SettingsStore& store = env.settings();
    for (int i = 1; i <= 3; ++i) {
        store.SaveSetting(QStringLiteral("Users"), QStringLiteral("user%1name").arg(i),
                          QStringLiteral("Пользователь %1").arg(i));
        store.SaveSetting(QStringLiteral("Users"), QStringLiteral("user%1start").arg(i),
                          QStringLiteral("https://start.example/%1").arg(i));
    }
    for (int i = 0; i < 34; ++i)
        store.SaveSetting(QStringLiteral("Pathes"), QStringLiteral("program%1").arg(i),
                          QStringLiteral("/usr/bin/program-%1 --with an argument").arg(i));
    QCoreApplication::processEvents();

    registerDownloadsWindows(registry());
    auto* window = registry().get<frmDownloads>();
    auto* box = window->findChild<QCheckBox*>();
    if (box == nullptr) {
        std::fprintf(stderr, "bench_settings: the downloads window has no check box\n");
        return 1;
    }
    const auto waitForFile = [&](bool on) {
        while (!fileSays(ini, on))
            QCoreApplication::processEvents();
    };

    std::vector<double> single;
    for (int i = 0; i < Toggles; ++i) {
        QElapsedTimer clock;
        clock.start();
        box->click();
        waitForFile(box->isChecked());
        single.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    report("one toggle, click to disk:", single);

    std::vector<double> burst;
    for (int i = 0; i < Toggles / 10; ++i) {
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < 11; ++k)
            box->click();
        waitForFile(box->isChecked());
        burst.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    report("eleven toggles in one turn, to disk:", burst);
    registry().destroyAll();
    return 0;
}
