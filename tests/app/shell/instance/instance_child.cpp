// A later start as its own process: hands its arguments over (exit 0), or finds no running
// program and becomes it (exit 3, or with --hold waits to be killed), or finds it frozen (exit 4), or fails (exit 1).
#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <cstring>

#include "app/shell/instance/single_instance.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    int first = 2;
    const bool hold = argc > 2 && std::strcmp(argv[2], "--hold") == 0;
    if (hold) first = 3;
    vorla::InstanceMessage message;
    message.workingFolder = QDir::currentPath().toLocal8Bit();
    for (int i = first; i < argc; ++i) message.arguments.push_back(QByteArray(argv[i]));
    vorla::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    switch (instance.start(message, 5000)) {
    case vorla::SingleInstance::Role::HandedOver: return 0;
    case vorla::SingleInstance::Role::Primary:
        if (hold) {
            fputs("holding\n", stdout);
            fflush(stdout);
            while (true) QThread::sleep(1);
        }
        return 3;
    case vorla::SingleInstance::Role::NotAnswering: return 4;
    case vorla::SingleInstance::Role::Failed: break;
    }
    fprintf(stderr, "%s\n", qPrintable(instance.error()));
    return 1;
}
