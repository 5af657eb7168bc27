// Writes random pages into an INI file until it is killed, or WRITES times; the kill test runs
// it over and over, the full-disk test once. Usage: inistore_writer [-n WRITES] FILE SEED VALUE...
//
// It writes "R" to stdout before its first write and "." after each completed one, straight to
// the pipe, so the test knows when to start its clock and how many writes were done. A failed
// write ends it with status 1 and the error on stderr.

#include "conversion.h"
#include "inistore.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool report(char what)
{
    return ::write(STDOUT_FILENO, &what, 1) == 1;
}

} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    long writes = -1; // until killed
    if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
        writes = std::strtol(argv[2], nullptr, 10);
        first = 3;
    }
    if (argc < first + 3) {
        std::fprintf(stderr, "usage: %s [-n WRITES] FILE SEED VALUE...\n", argv[0]);
        return 2;
    }
    IniStore store(QString::fromLocal8Bit(argv[first]));
    QRandomGenerator random(quint32(std::strtoul(argv[first + 1], nullptr, 10)));
    QStringList values;
    for (int i = first + 2; i < argc; ++i)
        values.append(QString::fromLocal8Bit(argv[i]));
    const auto anyValue = [&] { return values.at(random.bounded(int(values.size()))); };

    if (!report('R'))
        return 3;
    try {
        for (long done = 0; done != writes; ++done) {
            const int page = random.bounded(1, 5);
            if (random.bounded(4) == 0) {
                // One key, named in another case than the file spells it.
                store.write(QStringLiteral("page%1").arg(page),
                            QStringLiteral("ch%1").arg(random.bounded(1, 9)), anyValue());
            } else {
                QList<IniStore::KeyValue> channels;
                for (int channel = 1; channel <= 8; ++channel)
                    channels.append({QStringLiteral("CH%1").arg(channel), anyValue()});
                store.writeKeys(QStringLiteral("PAGE%1").arg(page), channels);
            }
            if (!report('.'))
                return 3;
        }
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
