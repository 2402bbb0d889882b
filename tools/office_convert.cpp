// Build step: turns a shipped flat-XML source (a template, the empty register) into the file
// format the manager's office files use, on a private office that is ended afterwards.
#include "office/Office.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: office_convert SOURCE TARGET FILTER\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    try {
        auto office = office::Office::start();
        office->convert(source, target, QString::fromLocal8Bit(argv[3]));
        office->shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "office_convert: %s\n", e.what());
        return 1;
    }
    return 0;
}
