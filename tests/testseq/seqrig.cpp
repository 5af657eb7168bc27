/*
 * Lookup and input helpers over the form for sequence tests. Each lookup calls
 * form().testSequences() first and stops with qFatal when the object is missing. Keys go through
 * the window handle, and the byte helpers build expected frames from hex text.
 */
#include "seqrig.h"

#include "blinktest.h"
#include "chaserunner.h"
#include "intervaltimer.h"

#include <QLineEdit>

IntervalTimer *SeqRig::timer(const QString &name)
{
    form().testSequences();
    auto *found = form().findChild<IntervalTimer *>(name);
    if (!found)
        qFatal("no timer %s", qPrintable(name));
    return found;
}

BlinkTest &SeqRig::blinkTest()
{
    form().testSequences();
    auto *found = form().findChild<BlinkTest *>();
    if (!found)
        qFatal("no blink test");
    return *found;
}

ChaseRunner &SeqRig::chaseRunner()
{
    form().testSequences();
    auto *found = form().findChild<ChaseRunner *>();
    if (!found)
        qFatal("no chase runner");
    return *found;
}

QString SeqRig::text(const QString &boxName)
{
    return find<QLineEdit>(boxName)->text();
}

bool SeqRig::anyTimerEnabled()
{
    // Checks the four named timers in turn and reports true on the first one found enabled.
    for (const char *name : {"Timer2", "Timer3", "Timer4", "Timer5"}) {
        if (timer(QString::fromLatin1(name))->isEnabled())
            return true;
    }
    return false;
}

bool SeqRig::tabTo(const QString &name)
{
    // Gives up after 200 Tab presses if focus never reaches the named control.
    for (int presses = 0; presses < 200; ++presses) {
        QWidget *focus = form().focusWidget();
        if (focus && focus->objectName() == name)
            return true;
        keyThroughWindow(Qt::Key_Tab);
    }
    return false;
}

void SeqRig::keyThroughWindow(Qt::Key key)
{
    // Sending through the window handle lets a modal box that is open elsewhere block the key, as
    // it would block the user.
    QTest::keyClick(form().windowHandle(), key);
}

QByteArray pairBytes(quint8 mask, int level)
{
    // Fills both fields with two lowercase hex digits; for example, mask 5 and level 300 give "05"
    // and "2c", since only the low byte of the level is kept.
    return bytes(QStringLiteral("01 00 01 20 %1 04 01 00 01 28 %2 04")
                     .arg(mask, 2, 16, QLatin1Char('0'))
                     .arg(level & 0xFF, 2, 16, QLatin1Char('0')));
}

QByteArray blinkStepA()
{
    return bytes(QStringLiteral("01 00 01 20 05 04 01 00 01 28 FF 04 "
                                "01 00 01 20 0A 04 01 00 01 28 00 04"));
}

QByteArray blinkStepB()
{
    return bytes(QStringLiteral("01 00 01 20 05 04 01 00 01 28 00 04 "
                                "01 00 01 20 0A 04 01 00 01 28 FF 04"));
}

QByteArray blinkEnd()
{
    return bytes(QStringLiteral("01 00 01 20 0F 04 01 00 01 28 00 04"));
}
