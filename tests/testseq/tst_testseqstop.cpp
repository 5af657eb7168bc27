// A stop signal (SIGTERM) while the test sweep runs inside its click. A program of its own:
// the signal stays noted for the rest of the process.

#include "seqrig.h"
#include "stopsignals.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <csignal>

class tst_TestSeqStop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sweepStopsWhereItIsAtAStopSignal();
};

// The signal comes as the master shows level 10: that step and every later one send nothing,
// no box opens (the program is ending), and the window hears the stop once its loop runs.
void tst_TestSeqStop::sweepStopsWhereItIsAtAStopSignal()
{
    StopSignals stopSignals(StopSignals::SlowCalls::Restarted);
    QSignalSpy stopRequested(&stopSignals, &StopSignals::stopRequested);
    SeqRig rig;
    QVERIFY(rig.activateUdp());
    rig.type("Memo38", "003");
    bool raised = false; // a second signal would end the test program at once
    connect(rig.find<QLineEdit>("Memo20"), &QLineEdit::textChanged, this,
            [&raised](const QString &text) {
                if (text == QLatin1String("10") && !raised) {
                    raised = true;
                    std::raise(SIGTERM);
                }
            });

    rig.click("Button23");

    QCOMPARE(StopSignals::pending(), SIGTERM);
    const auto datagrams = rig.datagramRest();
    QCOMPARE(datagrams.size(), 9); // levels 1 to 9; level 0 is where the master stood
    QCOMPARE(hexOf(datagrams.last().data), hexOf(pairBytes(0x00, 9)));
    QCOMPARE(rig.find<QScrollBar>("ScrollBar18")->value(), 255 - 10);
    QCOMPARE(rig.txLines().size(), 3 * 9);
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
    QVERIFY(!rig.session().channelSendSuppressed());
    QTRY_COMPARE(stopRequested.size(), 1);

    // Nothing further goes out: a row moved meanwhile shows its level and sends nothing.
    rig.find<QScrollBar>("ScrollBar2")->setValue(5);
    QCOMPARE(rig.text("Memo2"), QStringLiteral("5"));
    QVERIFY(rig.datagramRest().isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
}

QTEST_MAIN(tst_TestSeqStop)
#include "tst_testseqstop.moc"
