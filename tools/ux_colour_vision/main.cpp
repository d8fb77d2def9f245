// velta_ux_deuteranopia <in.png> <out.png>: writes how a screenshot looks to a deuteranope, to check
// that the board's states stay apart without hue.

#include "ui/velta_color_vision.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: velta_ux_deuteranopia <in.png> <out.png>\n");
        return 2;
    }
    const QImage image(arguments.at(1));
    if (image.isNull()) {
        std::fprintf(stderr, "velta_ux_deuteranopia: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    if (!velta::VeltaColorVision::deuteranopia(image).save(arguments.at(2))) {
        std::fprintf(stderr, "velta_ux_deuteranopia: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
