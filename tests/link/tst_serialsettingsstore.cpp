/*
 * Tests the store that saves the serial settings to a QSettings file and loads them again, and the
 * rule that picks a port on a first run. initTestCase points HOME at a temporary folder and turns
 * on QStandardPaths test mode, so every settings file lands inside that folder. init then clears
 * the collected reports, resets the user-scope path and deletes the file, so each test starts as a
 * first run. Every store made by the helper appends its report lines to one list, which the tests
 * compare word for word. Tests that take permissions away restore them through scope guards, so a
 * failing check leaves no file locked for later tests.
 */
#include "conversion.h"
#include "permissionchecks.h"
#include "programnames.h"
#include "serialsettingsstore.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets SerialSettings serve as a QTest data column and as a QFETCH target.
Q_DECLARE_METATYPE(SerialSettings)

// The settings go through real QSettings files, under a home folder of the test's own.
class tst_SerialSettingsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunPort_data();
    void firstRunPort();
    void roundTrip_data();
    void roundTrip();
    void firstRunWithoutAFile();
    void storedPortThatHasGoneIsProposed();
    void portsListedWhenFirstNeeded_data();
    void portsListedWhenFirstNeeded();
    void valuesNotUnderstood();
    void valuesNotTakenKeepTheRest_data();
    void valuesNotTakenKeepTheRest();
    void unwritableFolder();
    void unreadableFile();
    void fileOfRandomBytes_data();
    void fileOfRandomBytes();
    void fileNotUnderstoodAtStartWrittenAnew();

private:
    SerialSettingsStore store()
    {
        // Each call builds a new store, but all of them report into the same list, so a comparison
        // sees lines from every store made since init.
        return SerialSettingsStore([this](const QString &line) { reports.append(line); });
    }
    // A default QSettings uses the program names set in initTestCase and the current user-scope
    // path, so this name follows any QSettings::setPath made in a test.
    QString settingsFile() const { return QSettings().fileName(); }
    // The settings file as a hand edit leaves it.
    bool writeSettingsFile(const QByteArray &contents) const
    {
        // init deletes only the file, so the folder may be missing; the result is true only when
        // the open succeeds and every byte is written.
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile file(settingsFile());
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    }
    // What a start says of a settings file QSettings cannot parse.
    static QString notUnderstoodAtStart(const QString &path)
    {
        // The tests compare whole report lines, so this text must match what the store reports.
        return QStringLiteral("settings file %1 is not understood; the serial settings start as "
                              "on a first run")
            .arg(path);
    }

    // Kept for the whole test case; the folder goes when the test object is destroyed.
    QTemporaryDir m_home;
    // Captured once, so init and cleanup can undo the setPath in unwritableFolder.
    QString m_userPath;
    QStringList reports;
};

void tst_SerialSettingsStore::initTestCase()
{
    QVERIFY(m_home.isValid());
    // HOME is set before test mode is turned on and the location is read, so the config location
    // is derived from the temporary home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    setProgramNames(QStringLiteral("kseries"));
    m_userPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Stops the run before any test could write to the user's real settings file.
    QVERIFY2(settingsFile().startsWith(m_home.path() + u'/'), qPrintable(settingsFile()));
    QCOMPARE(settingsFile(), m_userPath + QStringLiteral("/Taleno/kseries.conf"));
}

void tst_SerialSettingsStore::init()
{
    reports.clear();
    // Undoes any setPath from the previous test, and removing the file makes each test start
    // without one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_userPath);
    QFile::remove(settingsFile());
}

void tst_SerialSettingsStore::cleanup()
{
    // Also resets the path after the last test, which no later init would reset.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_userPath);
}

void tst_SerialSettingsStore::firstRunPort_data()
{
    // The rows show the rule: the first /dev/ttyUSB or /dev/ttyACM device in list order is
    // proposed, otherwise the first listed port, and "COM5" when the list is empty.
    QTest::addColumn<QStringList>("systemPorts");
    QTest::addColumn<QString>("proposed");

    QTest::newRow("no ports at all") << QStringList() << "COM5";
    QTest::newRow("mainboard ports only")
        << QStringList{"/dev/ttyS0", "/dev/ttyS1"} << "/dev/ttyS0";
    QTest::newRow("USB adapter after mainboard ports")
        << QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"} << "/dev/ttyUSB0";
    QTest::newRow("modem-class USB device")
        << QStringList{"/dev/ttyS0", "/dev/ttyACM0"} << "/dev/ttyACM0";
    QTest::newRow("first USB device in the system's order")
        << QStringList{"/dev/ttyS4", "/dev/ttyACM1", "/dev/ttyUSB0"} << "/dev/ttyACM1";
    QTest::newRow("other kinds of port")
        << QStringList{"/dev/ttyAMA0", "/dev/rfcomm0"} << "/dev/ttyAMA0";
    // Only names directly under /dev count as adapters, so a deeper path falls back to the first
    // port.
    QTest::newRow("a name merely like an adapter's")
        << QStringList{"/dev/ttyS0", "/dev/serial/ttyUSB0"} << "/dev/ttyS0";
}

void tst_SerialSettingsStore::firstRunPort()
{
    QFETCH(QStringList, systemPorts);
    QFETCH(QString, proposed);
    QCOMPARE(firstRunPortName(systemPorts), proposed);
}

void tst_SerialSettingsStore::roundTrip_data()
{
    QTest::addColumn<SerialSettings>("settings");

    SerialSettings everything;
    everything.portName = QStringLiteral("/dev/ttyUSB3");
    everything.baudRate = 115200;
    everything.dataBits = QSerialPort::Data7;
    everything.stopBits = QSerialPort::TwoStop;
    everything.parity = QSerialPort::EvenParity;
    everything.flowControl = QSerialPort::HardwareControl;
    QTest::newRow("every setting changed") << everything;

    SerialSettings typed;
    // Spaces, an equals sign and double quotes must survive QSettings' quoting and escaping
    // unchanged.
    typed.portName = QStringLiteral("/dev/pts/7 with=odd \"chars\"");
    typed.baudRate = 250000; // typed, not in the list
    typed.dataBits = QSerialPort::Data5;
    typed.parity = QSerialPort::SpaceParity;
    typed.flowControl = QSerialPort::SoftwareControl;
    QTest::newRow("typed port and rate") << typed;

    // Even unchanged defaults create a file and read back equal.
    QTest::newRow("the defaults") << SerialSettings();
}

void tst_SerialSettingsStore::roundTrip()
{
    QFETCH(SerialSettings, settings);
    store().save(settings);
    QVERIFY(QFile::exists(settingsFile()));
    // Another start, with other ports on the system: what was confirmed comes back.
    QCOMPARE(store().load({QStringLiteral("/dev/ttyUSB0")}), settings);
    // A plain save and load reports nothing.
    QCOMPARE(reports, QStringList());
}

void tst_SerialSettingsStore::firstRunWithoutAFile()
{
    SerialSettings expected;
    expected.portName = QStringLiteral("/dev/ttyUSB1");
    // With no file, the USB port is chosen from the list and every other field keeps its default.
    QCOMPARE(store().load({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB1")}),
             expected);
    QCOMPARE(reports, QStringList());
    // Checked after load, so loading without a file must not create one.
    QVERIFY(!QFile::exists(settingsFile())); // reading writes nothing
}

void tst_SerialSettingsStore::storedPortThatHasGoneIsProposed()
{
    SerialSettings stored;
    stored.portName = QStringLiteral("/dev/ttyUSB7-kseries-unplugged");
    store().save(stored);
    const SerialSettings loaded = store().load({QStringLiteral("/dev/ttyS0")});
    // A stored port missing from the system list is returned as stored, not replaced by a
    // first-run choice.
    QCOMPARE(loaded.portName, stored.portName);

    // Connecting to it fails with an error that names it.
    SerialLink link;
    link.setSettings(loaded);
    try {
        link.open();
        QFAIL("a port that is not there opened");
    } catch (const AppError &error) {
        // The error text starts with the port name and ": ", which portsListedWhenFirstNeeded
        // relies on to read the port back.
        QVERIFY2(error.message().startsWith(stored.portName + QStringLiteral(": ")),
                 qPrintable(error.message()));
    }
}

void tst_SerialSettingsStore::portsListedWhenFirstNeeded_data()
{
    QTest::addColumn<QString>("storedPort"); // none: a first run
    QTest::addColumn<QString>("need");
    QTest::addColumn<QString>("port");
    // The number of times the listing function must have been called by the end of the test.
    QTest::addColumn<int>("listings");

    // The USB entry of systemPorts below, which firstRunPortName would choose from that list.
    const QString proposal = QStringLiteral("/dev/ttyUSB97");
    QTest::newRow("first run, settings asked for") << "" << "settings" << proposal << 1;
    QTest::newRow("first run, CONNECT") << "" << "open" << proposal << 1;
    QTest::newRow("first run, a send while closed") << "" << "write" << proposal << 1;
    // Settings confirmed before any need replace the first-run choice, so the ports are never
    // listed.
    QTest::newRow("first run, settings confirmed first")
        << "" << "setSettings" << "/dev/ttyS7" << 0;
    QTest::newRow("port stored") << "/dev/ttyS3" << "settings" << "/dev/ttyS3" << 0;
    QTest::newRow("port stored, CONNECT") << "/dev/ttyS3" << "open" << "/dev/ttyS3" << 0;
}

// At start the link takes what load() would give, but the system's ports are listed only
// when its port name is first needed, once; never when a port is stored.
void tst_SerialSettingsStore::portsListedWhenFirstNeeded()
{
    QFETCH(QString, storedPort);
    QFETCH(QString, need);
    QFETCH(QString, port);
    QFETCH(int, listings);
    SerialSettings stored;
    stored.baudRate = 9600;
    // Without a stored port nothing is saved, and init's removal leaves a first run.
    if (!storedPort.isEmpty()) {
        stored.portName = storedPort;
        store().save(stored);
    }
    const QStringList systemPorts{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB97")};
    int listed = 0;
    SerialLink link;
    // loadInto gets a function, not a list; the counter shows whether and how often it is called.
    store().loadInto(link, [&] {
        ++listed;
        return systemPorts;
    });
    // Loading alone must not list the ports.
    QCOMPARE(listed, 0);

    QString named; // the port as the first need saw it
    // Takes the text before the first colon, which is the port name in the link's error messages.
    const auto portOf = [](const AppError &error) { return error.message().section(u':', 0, 0); };
    if (need == QLatin1String("settings")) {
        named = link.settings().portName;
    } else if (need == QLatin1String("open")) {
        try {
            link.open();
            QFAIL("a port that is not there opened");
        } catch (const AppError &error) {
            named = portOf(error);
        }
    } else if (need == QLatin1String("write")) {
        try {
            link.write("x");
            QFAIL("a closed port took a write");
        } catch (const AppError &error) {
            named = portOf(error);
        }
    } else {
        SerialSettings confirmed;
        confirmed.portName = port;
        link.setSettings(confirmed);
        named = link.settings().portName;
    }
    QCOMPARE(named, port);
    // A second read of the settings must not trigger the listing again, which the listing count
    // checks.
    QCOMPARE(link.settings().portName, port); // asked again: not listed again
    QCOMPARE(listed, listings);
    if (need != QLatin1String("setSettings"))
        QCOMPARE(link.settings(), store().load(systemPorts));
    QCOMPARE(reports, QStringList());
}

void tst_SerialSettingsStore::valuesNotUnderstood()
{
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three values cannot be parsed; the port, data bits and stop bits can.
    file.write("[Serial]\nPort=/dev/ttyUSB2\nBaudRate=fast\nDataBits=Data7\nStopBits=TwoStop\n"
               "Parity=Sideways\nFlowControl=UnknownFlowControl\n");
    file.close();

    // The readable values are kept and the three unreadable ones take their defaults; the empty
    // port list shows the port comes from the file.
    SerialSettings expected;
    expected.portName = QStringLiteral("/dev/ttyUSB2");
    expected.dataBits = QSerialPort::Data7;
    expected.stopBits = QSerialPort::TwoStop;
    QCOMPARE(store().load({}), expected);
    // One line names them all, with what is used instead.
    QCOMPARE(reports, QStringList(QStringLiteral("settings file %1: not understood, so left at "
                                                 "their defaults: Serial/BaudRate \"fast\" "
                                                 "(19200), Serial/Parity \"Sideways\" (NoParity), "
                                                 "Serial/FlowControl \"UnknownFlowControl\" "
                                                 "(NoFlowControl)")
                                      .arg(settingsFile())));
}

// A value the link cannot take, or a port name no device has, is named and replaced; the
// other stored values still count (a refusal of the whole would lose the stored port).
void tst_SerialSettingsStore::valuesNotTakenKeepTheRest_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<SerialSettings>("expected");
    QTest::addColumn<QString>("entry");

    SerialSettings stored;
    stored.portName = QStringLiteral("/dev/ttyUSB2");
    stored.baudRate = 9600;
    // Same rate as stored, but with the first run's port: /dev/ttyS0 is the only port the listing
    // below returns.
    SerialSettings firstRun = stored;
    firstRun.portName = QStringLiteral("/dev/ttyS0");
    // The text the report uses in place of a port value when a refused port is replaced by the
    // first run's choice.
    const QString firstRunPort = QStringLiteral("the first run's port");

    // The value parses but the link refuses it; only the stop bits are replaced, and the stored
    // port and rate stay.
    QTest::newRow("1.5 stop bits")
        << QByteArray("Port=/dev/ttyUSB2\nBaudRate=9600\nStopBits=OneAndHalfStop\n") << stored
        << QStringLiteral("Serial/StopBits \"OneAndHalfStop\" (OneStop)");
    // The comma makes QSettings read the value as a list, which is not a port name.
    QTest::newRow("port a list")
        << QByteArray("Port=/dev/ttyUSB2, /dev/ttyUSB3\nBaudRate=9600\n") << firstRun
        << QStringLiteral("Serial/Port \"/dev/ttyUSB2, /dev/ttyUSB3\" (%1)").arg(firstRunPort);
    QTest::newRow("port a variant") << QByteArray("Port=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
                                                  "BaudRate=9600\n")
                                    << firstRun
                                    << QStringLiteral("Serial/Port \"5\" (%1)").arg(firstRunPort);
    // The report writes the NUL as \x00.
    QTest::newRow("port with NUL") << QByteArrayLiteral("Port=/dev/ttyUSB2\0\nBaudRate=9600\n")
                                   << firstRun
                                   << QStringLiteral("Serial/Port \"/dev/ttyUSB2\\x00\" (%1)")
                                          .arg(firstRunPort);
    // QSettings turns the quoted \n into a line break, which the report writes as \x0a.
    QTest::newRow("port with line break")
        << QByteArray("Port=\"/dev/tty\\nUSB2\"\nBaudRate=9600\n") << firstRun
        << QStringLiteral("Serial/Port \"/dev/tty\\x0aUSB2\" (%1)").arg(firstRunPort);
    SerialSettings defaultRate = stored;
    defaultRate.baudRate = SerialSettings().baudRate;
    // A list for the rate falls back to the default of 19200 while the port is kept.
    QTest::newRow("baud rate a list") << QByteArray("Port=/dev/ttyUSB2\nBaudRate=9600, 19200\n")
                                      << defaultRate
                                      << QStringLiteral("Serial/BaudRate \"9600, 19200\" (19200)");
}

void tst_SerialSettingsStore::valuesNotTakenKeepTheRest()
{
    QFETCH(QByteArray, contents);
    QFETCH(SerialSettings, expected);
    QFETCH(QString, entry);

    // The rows hold only entries, so the group header is added here.
    QVERIFY(writeSettingsFile("[Serial]\n" + contents));

    SerialLink link;
    // No row may make loadInto throw; if it does, the test fails with the error's text.
    try {
        store().loadInto(link, [] { return QStringList{QStringLiteral("/dev/ttyS0")}; });
    } catch (const AppError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(link.settings(), expected);
    QCOMPARE(reports, QStringList(QStringLiteral("settings file %1: not understood, so left at "
                                                 "their defaults: %2")
                                      .arg(settingsFile(), entry)));
}

void tst_SerialSettingsStore::unwritableFolder()
{
    // The settings folder lies under a regular file: nobody can create it, root included.
    QTemporaryDir dir;
    // An empty regular file is created, so a path below it can never be a folder.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       blocker.fileName() + "/config");

    SerialSettings confirmed;
    confirmed.portName = QStringLiteral("/dev/ttyUSB5");
    store().save(confirmed);
    // The failed save reports exactly one line, and it starts with the full path of the file it
    // could not write.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(QStringLiteral("cannot write the settings file ") +
                                   blocker.fileName() +
                                   QStringLiteral("/config/Taleno/kseries.conf")),
             qPrintable(reports[0]));

    // The next start still starts, as a first run.
    reports.clear();
    SerialSettings firstRun;
    firstRun.portName = QStringLiteral("/dev/ttyS0");
    // The path still points below the file, so the load finds no file and reports nothing.
    QCOMPARE(store().load({QStringLiteral("/dev/ttyS0")}), firstRun);
    QCOMPARE(reports, QStringList());
}

void tst_SerialSettingsStore::unreadableFile()
{
    // Written by hand and never read here while readable: QSettings would take an unchanged
    // file it has read in this process from its cache, which a new start does not have.
    const QString path = settingsFile();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Serial]\nPort=/dev/ttyUSB4\nBaudRate=9600\n");
    file.close();
    // Takes away every permission, including the owner's read.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Gives back owner read and write even when a check fails, so init can remove the file later.
    const auto restore = qScopeGuard(
        [&path] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });

    SerialSettings loaded;
    {
        // Enforcement only spans the load, so the restore and the checks that follow run as usual.
        const PermissionChecksEnforced enforced;
        QVERIFY(enforced.active());
        loaded = store().load({QStringLiteral("/dev/ttyACM0")});
    }
    SerialSettings firstRun;
    firstRun.portName = QStringLiteral("/dev/ttyACM0");
    // An unreadable file gives first-run settings plus one report naming the path.
    QCOMPARE(loaded, firstRun);
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(QStringLiteral("cannot read the settings file ") + path),
             qPrintable(reports[0]));
}

// A file of random bytes: QSettings may parse it or not, and parses it again as it writes.
// The report tells what the write did, and the next start takes what was confirmed.
void tst_SerialSettingsStore::fileOfRandomBytes_data()
{
    QTest::addColumn<quint32>("seed");
    // Whether QSettings parses these bytes at start decides whether load reports.
    QTest::addColumn<bool>("parsed"); // at start
    QTest::addColumn<bool>("writable");

    QTest::newRow("read as odd keys") << quint32(1) << true << true;
    // Rows two and three share a seed, so both get the same bytes that do not parse.
    QTest::newRow("not parsed") << quint32(2) << false << true;
    QTest::newRow("not parsed, folder and file read-only") << quint32(2) << false << false;
}

void tst_SerialSettingsStore::fileOfRandomBytes()
{
    QFETCH(quint32, seed);
    QFETCH(bool, parsed);
    QFETCH(bool, writable);

    const QString path = settingsFile();
    const QString folder = QFileInfo(path).path();
    QDir().mkpath(folder);
    QRandomGenerator random(seed);
    // A fixed seed gives the same 4096 bytes in every run; each byte keeps the low eight bits of
    // one draw.
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.generate());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const SerialSettings firstRun = [] {
        SerialSettings settings;
        settings.portName = QStringLiteral("/dev/ttyS0");
        return settings;
    }();
    // Parsed or not, the bytes yield no serial values, so load gives a first run.
    QCOMPARE(store().load({firstRun.portName}), firstRun);
    if (parsed) {
        QCOMPARE(reports, QStringList());
    } else {
        QCOMPARE(reports, QStringList(notUnderstoodAtStart(path)));
    }
    reports.clear();

    SerialSettings confirmed;
    confirmed.portName = QStringLiteral("/dev/ttyUSB6");
    confirmed.baudRate = 9600;
    confirmed.parity = QSerialPort::OddParity;
    // Execute stays set so the folder can still be entered and the file reached.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    // Gives write permission back to the folder and read and write to the file; the guard runs it
    // on any exit, and the next start calls it directly.
    const auto restorePermissions = [&] {
        QFile::setPermissions(folder, readOnly | QFileDevice::WriteOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const auto restore = qScopeGuard(restorePermissions);
    if (writable) {
        store().save(confirmed);
    } else {
        // With the file read-only and the folder without write, the file can neither be changed
        // nor replaced.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        QVERIFY(QFile::setPermissions(folder, readOnly));
        const PermissionChecksEnforced enforced;
        QVERIFY(enforced.active());
        store().save(confirmed);
    }
    QCOMPARE(reports.size(), 1);
    const QString expected =
        writable ? QStringLiteral("settings file %1 was not understood; it has been written anew "
                                  "and the serial settings will be remembered")
                 : QStringLiteral("cannot write the settings file %1; the serial settings will "
                                  "not be remembered");
    QCOMPARE(reports[0], expected.arg(path));
    reports.clear();

    // The next start.
    restorePermissions();
    if (writable) {
        QCOMPARE(store().load({firstRun.portName}), confirmed);
        QCOMPARE(reports, QStringList());
    } else {
        // Unwritable: the file must still hold exactly the random bytes.
        QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), bytes);
    }
}

// Not understood at start, then confirmed in the same run: QSettings keeps what it read and
// does not read the file again, so the write itself raises no complaint.
void tst_SerialSettingsStore::fileNotUnderstoodAtStartWrittenAnew()
{
    const QString path = settingsFile();
    // The missing ']' in "[Serial" makes the file unparseable, while the group before it is valid.
    QVERIFY(writeSettingsFile("[TargetList]\nLastFile=/home/u/targets.txt\n[Serial\n"
                              "Port=/dev/ttyUSB1\n"));

    // The same store loads and saves, so QSettings' copy from the start is reused.
    SerialSettingsStore running = store();
    SerialSettings firstRun;
    firstRun.portName = QStringLiteral("/dev/ttyS0");
    QCOMPARE(running.load({firstRun.portName}), firstRun);
    QCOMPARE(reports, QStringList(notUnderstoodAtStart(path)));
    reports.clear();

    SerialSettings confirmed;
    confirmed.portName = QStringLiteral("/dev/ttyUSB6");
    running.save(confirmed);
    QCOMPARE(reports, QStringList(QStringLiteral("settings file %1 was not understood; it has "
                                                 "been written anew and the serial settings "
                                                 "will be remembered")
                                      .arg(path)));
    reports.clear();
    // A new store reads the rewritten file and gets back what was confirmed.
    QCOMPARE(store().load({}), confirmed);
    QCOMPARE(reports, QStringList());
    // What was understood of the rest is kept.
    QCOMPARE(QSettings().value(QStringLiteral("TargetList/LastFile")).toString(),
             QStringLiteral("/home/u/targets.txt"));
}

QTEST_GUILESS_MAIN(tst_SerialSettingsStore)
#include "tst_serialsettingsstore.moc"
