// The bare yardstick of the start-up benchmark: the chooser's twin in a Qt Widgets program and
// nothing else, with no Qt WebEngine linked and no shared OpenGL context. It prints the
// wall-clock time at which its first frame has been drawn, like Velmora's start-up probe.
#include "StartupMark.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    velmora::bench::FrameMark window;
    window.show();
    return QApplication::exec();
}
