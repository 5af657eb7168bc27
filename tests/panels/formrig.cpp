#include "formrig.h"

#include "brightnesspanels.h"
#include "seriallink.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

QStringList names(const char *prefix, std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::fromLatin1(prefix) + QString::number(n);
    return list;
}

const TabNames tables[] = {
    {QStringLiteral("KA"), 0, names("CheckBox", {1, 2, 3, 4, 5, 6, 7, 8}),
     names("Memo", {1, 2, 3, 4, 5, 6, 7, 8}), names("ScrollBar", {1, 2, 3, 4, 5, 6, 7, 8}),
     names("Label", {21, 23, 24, 25, 27, 29, 30, 31}), names("RadioButton", {1, 2, 3}),
     QStringLiteral("Button16"), QStringLiteral("ScrollBar18"), QStringLiteral("Memo20"),
     QStringLiteral("Button8")},
    {QStringLiteral("KB"), 1, names("CheckBox", {34, 35, 36, 37, 38, 39, 40, 41}),
     names("Memo", {18, 19, 21, 22, 23, 24, 25, 26}),
     names("ScrollBar", {20, 21, 22, 23, 24, 25, 26, 27}),
     names("Label", {19, 12, 13, 14, 15, 16, 17, 18}), names("RadioButton", {7, 8, 9}),
     QStringLiteral("Button20"), QStringLiteral("ScrollBar19"), QStringLiteral("Memo27"),
     QStringLiteral("Button14")},
    {QStringLiteral("KC"), 2, names("CheckBox", {18, 19, 20, 21, 22, 23, 24, 25}),
     names("Memo", {9, 10, 11, 12, 13, 14, 15, 16}),
     names("ScrollBar", {10, 11, 12, 13, 14, 15, 16, 17}),
     names("Label", {10, 3, 4, 5, 6, 7, 8, 9}), names("RadioButton", {4, 5, 6}),
     QStringLiteral("Button11"), QStringLiteral("ScrollBar9"), QStringLiteral("Memo17"),
     QStringLiteral("Button9")},
    {QStringLiteral("KB-PAGE"), 3, names("CheckBox", {42, 43, 44, 45, 46, 47, 48, 49}),
     names("Memo", {29, 30, 31, 32, 33, 34, 35, 36}),
     names("ScrollBar", {29, 30, 31, 32, 33, 34, 35, 36}),
     names("Label", {37, 26, 28, 32, 33, 34, 35, 36}), names("RadioButton", {10, 11, 12}),
     QStringLiteral("Button22"), QStringLiteral("ScrollBar28"), QStringLiteral("Memo37"),
     QString()},
};

} // namespace

const TabNames &tabNames(const QString &caption)
{
    for (const TabNames &names : tables) {
        if (names.caption == caption)
            return names;
    }
    qFatal("no tab %s", qPrintable(caption));
}

FormRig::FormRig(const QStringList &targets) : receiver(targets), m_targets(targets)
{
    AppEnvironment environment;
    environment.messages = &messages;
    environment.pause = pauses.function();
    environment.udpDestinationPort = receiver.port();
    environment.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    m_form = std::make_unique<TForm1>(environment);
}

FormRig::~FormRig() = default;

bool FormRig::openSerial()
{
    SerialSettings settings = m_form->serialLink().settings();
    settings.portName = pty.slavePath();
    m_form->serialLink().setSettings(settings);
    clickControl(find<QPushButton>(QStringLiteral("Button2")));
    return m_form->serialLink().isOpen();
}

bool FormRig::activateUdp()
{
    if (!receiver.isValid())
        return false;
    m_form->udpLink().activate(0);
    for (const QString &target : m_targets)
        m_form->targetList().append(target);
    return m_form->udpLink().isActive();
}

bool FormRig::showActive()
{
    m_form->show();
    m_form->activateWindow();
    return QTest::qWaitForWindowActive(m_form.get());
}

void FormRig::selectTab(const QString &caption)
{
    find<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(tabNames(caption).tabIndex);
}

QStringList FormRig::txLines() const
{
    return m_form->txLog().lines();
}

QByteArray bytes(const QString &hex)
{
    return QByteArray::fromHex(hex.toLatin1());
}

QStringList pairLog(const QString &channelSelectHex, const QString &brightValueHex)
{
    return {QStringLiteral("CH Select    : ") + channelSelectHex,
            QStringLiteral("Bright Value : ") + brightValueHex, QStringLiteral("\n")};
}
