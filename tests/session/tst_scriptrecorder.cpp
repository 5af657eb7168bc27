#include "commandsends.h"
#include "conversion.h"
#include "frames.h"
#include "paramrequests.h"
#include "scriptrecorder.h"
#include "testframes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

// The script the recorder writes for what the window sends: a command where kseries-cli has
// one that sends exactly the same bytes, raw otherwise; waits for the pauses that matter;
// sequences as their commands when they ran as those commands run.
class tst_ScriptRecorder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void eachSendAsTheCommandThatSendsIt_data();
    void eachSendAsTheCommandThatSendsIt();
    void waitsAndSequences();
    void sweepAsItsCommand();
    void aFailedWriteStopsTheRecording();
    void aFailedStartKeepsTheScriptThere();
    void aFailedPageFileKeepsTheOneThere();

private:
    QStringList recorded() const;
    void send(const CommandSends::Send &send, qint64 at)
    {
        m_now = at;
        m_recorder->recordSend(send.group, send.kind);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptRecorder> m_recorder;
    qint64 m_now = 0;
};

Q_DECLARE_METATYPE(CommandSends::Send)

namespace {

using protocol::LevelWidth;
using protocol::NetParam;

CommandSends::Send paramRead(NetParam param)
{
    return {{{QString(), protocol::paramSelect(param)},
             {QString(), protocol::paramReadRequest(param)}},
            param == NetParam::Mac ? SendKind::MacRead : SendKind::ParamRead};
}

CommandSends::Send paramWrite(NetParam param, const QStringList &parts)
{
    return {{{QString(), protocol::paramSelect(param)},
             {QString(), protocol::paramWrite(ParamRequests::value(param, parts))}},
            SendKind::ParamWrite};
}

// Files of this process grow no longer than `bytes` while it lives; a write beyond fails as
// on a full disk (the signal that would end the process is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_usual);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_usual;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_usual);
        std::signal(SIGXFSZ, m_handler);
    }
    Q_DISABLE_COPY_MOVE(FileSizeLimit)
    bool isSet() const { return m_set; }

private:
    struct rlimit m_usual = {};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(fileName));
}

} // namespace

void tst_ScriptRecorder::init()
{
    QVERIFY(m_dir.isValid());
    m_recorder = std::make_unique<ScriptRecorder>();
    m_recorder->setClock([this] { return m_now; });
    m_now = 0;
    m_recorder->start(m_dir.filePath(QStringLiteral("bench.txt")), {QStringLiteral("header")});
}

QStringList tst_ScriptRecorder::recorded() const
{
    QFile file(m_dir.filePath(QStringLiteral("bench.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no file)")};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.value(lines.size() - 1).isEmpty())
        lines.removeLast();
    return lines;
}

void tst_ScriptRecorder::eachSendAsTheCommandThatSendsIt_data()
{
    QTest::addColumn<CommandSends::Send>("send");
    QTest::addColumn<QString>("line");
    using namespace CommandSends;
    QTest::newRow("KA slider") << channelLevel(0x04, 200, LevelWidth::OneByte)
                               << "level --model KA 3 200";
    QTest::newRow("KC slider") << channelLevel(0x80, 999, LevelWidth::TwoBytes)
                               << "level --model KB 8 999";
    // The window sends what a box holds; kseries-cli takes 0-999 on KB and KC.
    QTest::newRow("KB level beyond what the command takes")
        << channelLevel(0x01, 1000, LevelWidth::TwoBytes) << "raw 010001200104 01000228E80304";
    QTest::newRow("master") << masterLevel(0x13, 77, LevelWidth::OneByte)
                            << "master --model KA --channels 1,2,5 77";
    QTest::newRow("master with no channel checked")
        << masterLevel(0x00, 77, LevelWidth::OneByte) << "raw 010001200004 010001284D04";
    QTest::newRow("a row of SEND") << channelSend(0x02, 5, LevelWidth::TwoBytes)
                                   << "send --model KB 2=5";
    QTest::newRow("CH ON/OFF") << onOff(0x83) << "onoff 1,2,8";
    QTest::newRow("CH ON/OFF, all dark") << onOff(0) << "onoff none";
    QTest::newRow("COMFORM") << comForm() << "comform";
    QTest::newRow("text level") << textLevel(4095) << "text-level 4095";
    QTest::newRow("IP read") << paramRead(NetParam::Gateway) << "ip read Gateway_Address";
    QTest::newRow("MAC read") << paramRead(NetParam::Mac) << "ip read Mac_Address";
    QTest::newRow("IP write address")
        << paramWrite(NetParam::ClientIp, {"192", "168", "0", "41"})
        << "ip write Client_IP_Address 192.168.0.41";
    QTest::newRow("IP write port") << paramWrite(NetParam::ServerPort, {"50000"})
                                   << "ip write Server_Port_Number 50000";
    QTest::newRow("IP write MAC")
        << paramWrite(NetParam::Mac, {"AA", "BB", "0C", "DD", "EE", "0F"})
        << "ip write Mac_Address AA:BB:0C:DD:EE:0F";
    QTest::newRow("blink Stop") << blinkStop() << "raw 010001200304 010001280004";
}

void tst_ScriptRecorder::eachSendAsTheCommandThatSendsIt()
{
    QFETCH(CommandSends::Send, send);
    QFETCH(QString, line);
    this->send(send, 0);
    m_recorder->stop();
    QCOMPARE(recorded(), (QStringList{QStringLiteral("# header"), line}));
}

void tst_ScriptRecorder::waitsAndSequences()
{
    using namespace CommandSends;
    const auto ka = [](int level) { return channelLevel(0x01, level, LevelWidth::OneByte); };
    // A drag: no waits between quick sends.
    send(ka(1), 1000);
    send(ka(2), 1050);
    send(ka(3), 1240);
    // A pause that matters, rounded to 10 ms.
    send(comForm(), 1487);

    // A blink that runs out: its command, with the time before its start as a wait.
    m_now = 2000;
    m_recorder->blinkStarted(300, 200, 2);
    qint64 at = 2000;
    for (int cycle = 0; cycle < 2; ++cycle) {
        send(blinkSet(TestFrames::blinkStepA()), at += 200);
        send(blinkSet(TestFrames::blinkStepB()), at += 300);
    }
    send(blinkSet(TestFrames::blinkEnd()), at += 200);

    // A blink stopped in its first cycle: the frames it sent, as they went.
    m_now = at + 1000;
    m_recorder->blinkStarted(300, 200, 5);
    send(blinkSet(TestFrames::blinkStepA()), at += 1200);
    m_now = at + 50;
    m_recorder->sequenceStopped();

    // A chase of one cycle, then one stopped after its "on" pass.
    m_now = at += 1000;
    m_recorder->chaseStarted(100);
    for (const bool on : {true, false}) {
        at += 100;
        for (int channel = 1; channel <= 8; ++channel)
            send(chaseStep(channel, on), at += 30);
    }
    m_recorder->sequenceStopped();
    m_now = at += 500;
    m_recorder->chaseStarted(100);
    for (int channel = 1; channel <= 2; ++channel)
        send(chaseStep(channel, true), at += 30);
    m_recorder->sequenceStopped();

    // A page download: its values into a page file beside the script.
    send(pageFrames(protocol::pageCount(2), protocol::pageOn()), at += 1000);
    send(pageFrames(protocol::pageSelect(1), protocol::brightValueList({999, 0, 256, 5})), at);
    send(pageFrames(protocol::pageSelect(2), protocol::brightValueList({1, 2, 3, 4})), at);
    m_recorder->stop();

    QCOMPARE(recorded(), (QStringList{
                             "# header",
                             "level --model KA 1 1",
                             "level --model KA 1 2",
                             "level --model KA 1 3",
                             "wait 250",
                             "comform",
                             "wait 510",
                             "blink --hold1 300 --hold2 200 --repeat 2",
                             "wait 1200",
                             "raw 010001200504 01000128FF04 010001200A04 010001280004",
                             "wait 1000",
                             "chase --interval 100 --cycles 1",
                             "wait 530",
                             "raw 010001200104 01000128FF04",
                             "raw 010001200204 01000128FF04",
                             "wait 1000",
                             "pages bench.pages1.ini --max-page 2 --group 4",
                         }));
    QFile pages(m_dir.filePath(QStringLiteral("bench.pages1.ini")));
    QVERIFY(pages.open(QIODevice::ReadOnly));
    QCOMPARE(pages.readAll(), QByteArray("; the pages of a download, recorded with bench.txt\n"
                                         "[PAGE1]\nCH1=999\nCH2=0\nCH3=256\nCH4=5\n"
                                         "[PAGE2]\nCH1=1\nCH2=2\nCH3=3\nCH4=4\n"));
}

void tst_ScriptRecorder::sweepAsItsCommand()
{
    using namespace CommandSends;
    // The window's sweep with its master at level 0 already: the first pass starts at 1.
    m_recorder->sweepStarted();
    for (int level = 1; level <= 255; ++level)
        send(masterLevel(0x05, level, LevelWidth::OneByte), 0);
    for (int level = 0; level <= 255; ++level)
        send(masterLevel(0x05, level, LevelWidth::OneByte), 0);
    m_recorder->sequenceStopped();
    // No channel checked: no command sends that, so its steps go as they went.
    m_recorder->sweepStarted();
    for (int level = 254; level <= 255; ++level)
        send(masterLevel(0x00, level, LevelWidth::OneByte), 0);
    m_recorder->sequenceStopped();
    m_recorder->stop();
    QCOMPARE(recorded(), (QStringList{"# header", "sweep --passes 2 --channels 1,3 --from 1",
                                      "raw 010001200004 01000128FE04",
                                      "raw 010001200004 01000128FF04"}));
}

void tst_ScriptRecorder::aFailedWriteStopsTheRecording()
{
    ScriptRecorder recorder;
    QSignalSpy failed(&recorder, &ScriptRecorder::failed);
    // A device that takes no byte: every write fails with "no space".
    recorder.start(QStringLiteral("/dev/full"), {});
    QVERIFY(recorder.isRecording()); // nothing written yet
    recorder.recordSend(CommandSends::comForm().group, SendKind::Command);
    QVERIFY(!recorder.isRecording());
    QCOMPARE(failed.size(), 1);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(QLatin1String("/dev/full")) &&
                 message.contains(QLatin1String("No space left on device")),
             qPrintable(message));
    // The sends go on: a send while stopped writes nothing and says nothing.
    recorder.recordSend(CommandSends::comForm().group, SendKind::Command);
    QCOMPARE(failed.size(), 1);
}

// A recording that cannot write its header (a file-size limit of a few bytes stands for a
// full disk) leaves the script already in the file as it was, and does not start.
void tst_ScriptRecorder::aFailedStartKeepsTheScriptThere()
{
    const QString fileName = m_dir.filePath(QStringLiteral("setup.txt"));
    const QByteArray before = "# recorded yesterday\ncomform\nonoff 1,2\n";
    writeFile(fileName, before);
    ScriptRecorder recorder;
    QSignalSpy changed(&recorder, &ScriptRecorder::recordingChanged);
    QString error;
    {
        const FileSizeLimit limit(8);
        QVERIFY(limit.isSet());
        try {
            recorder.start(fileName, {QStringLiteral("A kseries-cli script, recorded today.")});
        } catch (const AppError &e) {
            error = e.message();
        }
    }
    QVERIFY2(error.contains(fileName), qPrintable(error));
    QVERIFY(!recorder.isRecording());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(contentsOf(fileName), before);
    // Nothing of the new one is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("setup*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("setup.txt")});
}

// A page file that cannot be written stops the recording; one there already, from an earlier
// recording to the same script, stays as it was.
void tst_ScriptRecorder::aFailedPageFileKeepsTheOneThere()
{
    using namespace CommandSends;
    const QString pageFile = m_dir.filePath(QStringLiteral("bench.pages1.ini"));
    const QByteArray before = "; the pages of a download, recorded with bench.txt\n"
                              "[PAGE1]\nCH1=7\nCH2=8\n";
    writeFile(pageFile, before);
    QSignalSpy failed(m_recorder.get(), &ScriptRecorder::failed);
    {
        const FileSizeLimit limit(8);
        QVERIFY(limit.isSet());
        send(pageFrames(protocol::pageCount(1), protocol::pageOn()), 0);
        send(pageFrames(protocol::pageSelect(1), protocol::brightValueList({1, 2})), 0);
    }
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(pageFile),
             qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(!m_recorder->isRecording());
    QCOMPARE(contentsOf(pageFile), before);
    QCOMPARE(recorded(), QStringList{QStringLiteral("# header")});
}

QTEST_GUILESS_MAIN(tst_ScriptRecorder)
#include "tst_scriptrecorder.moc"
