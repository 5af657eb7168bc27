#include <QTest>
class Xtst_brightnesspanels : public QObject { Q_OBJECT };
QTEST_MAIN(Xtst_brightnesspanels)
#include "tst_brightnesspanels.moc"
