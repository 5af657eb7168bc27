// Kills a process that writes pages into an INI store at random moments, many times over, and
// checks after each kill that the file is whole. INISTORE_KILLS and INISTORE_KILL_SEED in the
// environment change the number of kills and repeat a run.

#include "inistore.h"
#include "pagefilecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

namespace {

// What the writer picks its values from: the default, levels, the empty text, a value that
// needs quotes.
const QStringList WrittenValues{"000", "7", "42", "999", "", "1234", " 5 "};

const QStringList &Channels = pageChannelKeys();

QByteArray initialFile()
{
    QByteArray bytes = "; K-Series page store\r\n"
                       "# kept by hand\r\n"
                       "\r\n"
                       "[Serial]\r\n"
                       "Port=COM5\r\n";
    for (int page = 1; page <= 4; ++page) {
        bytes += "\r\n[PAGE" + QByteArray::number(page) + "]\r\n";
        for (const QString &channel : Channels)
            bytes += channel.toLatin1() + "=000\r\n";
        bytes += "; end of page " + QByteArray::number(page) + "\r\n";
    }
    return bytes;
}

// Why a file is not a whole page store as the writer leaves it; empty when it is.
QString defect(const QString &path, const QByteArray &original)
{
    const QString structure = pageFileDefect(path, original);
    if (!structure.isEmpty())
        return structure;
    const IniStore store(path);
    for (int page = 1; page <= 4; ++page) {
        const QStringList values =
            store.readSection(QStringLiteral("PAGE%1").arg(page), Channels, QStringLiteral("?"));
        for (const QString &value : values) {
            if (!WrittenValues.contains(value))
                return QStringLiteral("PAGE%1 holds \"%2\"").arg(page).arg(value);
        }
    }
    return QString();
}

} // namespace

class tst_IniStoreKill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesAWholeFile();
};

void tst_IniStoreKill::killedWriterLeavesAWholeFile()
{
    const int kills = int(settingFromEnvironment("INISTORE_KILLS", 200));
    const quint32 seed =
        settingFromEnvironment("INISTORE_KILL_SEED", QRandomGenerator::global()->generate());
    QRandomGenerator random(seed);

    const QByteArray original = initialFile();
    const KilledStore store(original);
    QVERIFY(store.isValid());
    const QString path = store.path();
    QVERIFY2(defect(path, original).isEmpty(), qPrintable(defect(path, original)));

    int failures = 0;
    int leftovers = 0;
    int incompleteLeftovers = 0;
    int killsAfterAWrite = 0;
    qint64 writes = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess writer;
        writer.setProgram(QStringLiteral(INISTORE_WRITER));
        writer.setArguments(QStringList{path, QString::number(seed + quint32(kill))} +
                            WrittenValues);
        QString error;
        const QByteArray output = runUntilKilled(writer, "R", random.bounded(20'001), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const qsizetype done = output.count('.');
        writes += done;
        if (done > 0)
            ++killsAfterAWrite;

        // A kill between naming the temporary file and renaming it leaves that file behind.
        // It is never the store, and on a file system with unnamed temporary files it is
        // complete, as only a synced file gets a name.
        for (const QString &stray : store.strayFiles()) {
            const QString entry = QFileInfo(stray).fileName();
            if (!entry.startsWith(QStringLiteral("default.ini."))) {
                ++failures;
                qWarning("kill %d: unexpected file %s", kill, qPrintable(entry));
                continue;
            }
            ++leftovers;
            const QString problem = defect(stray, original);
            if (!problem.isEmpty()) {
                ++incompleteLeftovers;
                qInfo("kill %d: temporary file %s: %s", kill, qPrintable(entry),
                      qPrintable(problem));
            }
            QFile::remove(stray);
        }
        const QString problem = defect(path, original);
        if (!problem.isEmpty()) {
            ++failures;
            qWarning("kill %d: default.ini: %s", kill, qPrintable(problem));
        }
    }

    qInfo("%d kills (seed %u): %lld writes completed, %d kills after at least one write, "
          "%d temporary files left (%d incomplete), %d failures",
          kills, seed, qlonglong(writes), killsAfterAWrite, leftovers, incompleteLeftovers,
          failures);
    QVERIFY2(killsAfterAWrite > 0, "no kill came after a write: the test proved nothing");
    QCOMPARE(failures, 0);
}

QTEST_GUILESS_MAIN(tst_IniStoreKill)
#include "tst_inistorekill.moc"
