// Kills the program at random moments while it switches pages (pageswitcher: the real main
// window, page buttons clicked, level boxes edited), many times over, and checks after each
// kill that the page store is whole and holds exactly the pages saved: every save reported
// done, and the one in flight either completely or not at all. PAGESWITCH_KILLS and
// PAGESWITCH_KILL_SEED in the environment change the number of kills and repeat a run.

#include "inistore.h"
#include "pagefilecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <optional>

namespace {

// What the switcher types into the boxes: levels, the default, the empty text, blanks.
const QStringList TypedValues{"000", "7", "42", "999", "", " 5 "};
const QStringList &Channels = pageChannelKeys();

using Pages = QMap<QString, QStringList>; // section -> values of CH1 .. CH8

// Four whole pages between comments and a section of someone else's; some values are four
// characters long, one is empty: they must come back whole through the editor.
QByteArray initialFile()
{
    QByteArray bytes = "; K-Series page store\r\n"
                       "# kept by hand\r\n"
                       "\r\n"
                       "[Network]\r\n"
                       "Server=127.0.0.1\r\n";
    for (int page = 1; page <= 4; ++page) {
        bytes += "\r\n[PAGE" + QByteArray::number(page) + "]\r\n";
        for (int channel = 1; channel <= 8; ++channel) {
            const QByteArray value = channel == 2   ? QByteArray()
                                     : channel == 8 ? QByteArray::number(1000 * page + channel)
                                                    : QByteArray::number(100 * page + channel);
            bytes += "CH" + QByteArray::number(channel) + '=' + value + "\r\n";
        }
        bytes += "; end of page " + QByteArray::number(page) + "\r\n";
    }
    return bytes;
}

QString defect(const QString &path, const QByteArray &original)
{
    return pageFileDefect(path, original);
}

Pages pagesIn(const QString &path)
{
    const IniStore store(path);
    Pages pages;
    for (int page = 1; page <= 4; ++page) {
        const QString section = QStringLiteral("PAGE%1").arg(page);
        pages.insert(section, store.readSection(section, Channels, QStringLiteral("?")));
    }
    return pages;
}

QString describe(const Pages &pages)
{
    QStringList parts;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().join(QLatin1Char('|'));
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_PageSwitchKill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedProgramLeavesTheSavedPages();
};

void tst_PageSwitchKill::killedProgramLeavesTheSavedPages()
{
    const int kills = int(settingFromEnvironment("PAGESWITCH_KILLS", 100));
    const quint32 seed =
        settingFromEnvironment("PAGESWITCH_KILL_SEED", QRandomGenerator::global()->generate());
    QRandomGenerator random(seed);

    const QByteArray original = initialFile();
    const KilledStore store(original);
    QVERIFY(store.isValid());
    const QString path = store.path();
    QVERIFY2(defect(path, original).isEmpty(), qPrintable(defect(path, original)));
    Pages saved = pagesIn(path); // every save the switcher reported done
    QCOMPARE(saved.value(QStringLiteral("PAGE3")).at(7), QStringLiteral("3008"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));

    int failures = 0;
    int leftovers = 0;
    qint64 switches = 0;
    qint64 saves = 0;
    int killsDuringASave = 0;
    int inFlightSavesOnDisk = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess switcher;
        switcher.setProcessEnvironment(environment);
        switcher.setProgram(QStringLiteral(PAGE_SWITCHER));
        switcher.setArguments(QStringList{path, QString::number(seed + quint32(kill))} +
                              TypedValues);
        QString error;
        const QByteArray output =
            runUntilKilled(switcher, "R\n", random.bounded(60'001), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Replay the report: saves done go into `saved`; a "W" without its "S" is in flight.
        std::optional<std::pair<QString, QStringList>> inFlight;
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("W\t")) {
                const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
                QCOMPARE(fields.size(), 10);
                inFlight = std::make_pair(fields.at(1), fields.mid(2));
            } else if (line == "S") {
                ++switches;
                if (inFlight) {
                    saved[inFlight->first] = inFlight->second;
                    ++saves;
                    inFlight.reset();
                }
            }
        }

        // A kill between naming the temporary file and renaming it may leave that file.
        for (const QString &stray : store.strayFiles()) {
            const QString entry = QFileInfo(stray).fileName();
            ++leftovers;
            if (!entry.startsWith(QStringLiteral("default.ini."))) {
                ++failures;
                qWarning("kill %d: unexpected file %s", kill, qPrintable(entry));
            }
            QFile::remove(stray);
        }

        const QString problem = defect(path, original);
        if (!problem.isEmpty()) {
            ++failures;
            qWarning("kill %d: default.ini: %s", kill, qPrintable(problem));
            continue;
        }
        const Pages onDisk = pagesIn(path);
        if (inFlight) {
            ++killsDuringASave;
            Pages withInFlight = saved;
            withInFlight[inFlight->first] = inFlight->second;
            if (onDisk == withInFlight) {
                ++inFlightSavesOnDisk;
                saved = withInFlight;
                continue;
            }
        }
        if (onDisk != saved) {
            ++failures;
            qWarning("kill %d: pages on disk %s, saved %s", kill, qPrintable(describe(onDisk)),
                     qPrintable(describe(saved)));
            saved = onDisk; // go on from what is there, to count further faults
        }
    }

    qInfo("%d kills (seed %u): %lld page switches, %lld saves completed, %d kills during a "
          "save (%d of them with the new page on disk), %d temporary files left, %d failures",
          kills, seed, qlonglong(switches), qlonglong(saves), killsDuringASave, inFlightSavesOnDisk,
          leftovers, failures);
    QVERIFY2(saves > 0, "no save was completed: the test proved nothing");
    QVERIFY2(killsDuringASave > 0, "no kill came during a save: the test proved nothing");
    QCOMPARE(failures, 0);
}

QTEST_GUILESS_MAIN(tst_PageSwitchKill)
#include "tst_pageswitchkill.moc"
