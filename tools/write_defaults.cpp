// Build step: writes the default options.ini and company.ini into a folder, exactly as the
// settings dialog's reset does, for laying out a new program folder.
#include "session/uParam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_defaults FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QFile::remove(folder + "/options.ini");
    QFile::remove(folder + "/company.ini");
    try {
        TParam param(folder);
        param.ResetToDefaults();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_defaults: %s\n", e.what());
        return 1;
    }
    return 0;
}
