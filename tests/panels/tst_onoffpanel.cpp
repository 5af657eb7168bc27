#include <QTest>
class Xtst_onoffpanel : public QObject { Q_OBJECT };
QTEST_MAIN(Xtst_onoffpanel)
#include "tst_onoffpanel.moc"
