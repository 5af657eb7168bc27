#include <QTest>
class Xtst_brightnesstab : public QObject { Q_OBJECT };
QTEST_MAIN(Xtst_brightnesstab)
#include "tst_brightnesstab.moc"
