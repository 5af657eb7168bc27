/*
 * Builds one IP_Setup row from a table entry: a caption label, line edits sized and length-limited
 * by box kind, and Read and Write buttons held at the row's right edge. The table fixes the
 * display order, the design object names and the default box texts. value() strips each box and
 * passes the texts to ParamRequests for conversion.
 */
#include "paramrow.h"

#include "boxtext.h"
#include "paramrequests.h"
#include "widgetnames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using protocol::NetParam;

namespace {

// Display order: the MAC row last, below the others.
// clang-format off
const std::array<ParamRowConfig, protocol::NetParamCount> rowConfigs = {{
    // parameter           label     boxes                  first count defaults                              Read Write
    {NetParam::ClientIp,   "Label1", ParamBoxKind::Address,  1,   4,   {"192", "168", "0", "230"},                1,   8},
    {NetParam::Gateway,    "Label2", ParamBoxKind::Address,  5,   4,   {"192", "168", "0", "1"},                  2,   9},
    {NetParam::SubnetMask, "Label3", ParamBoxKind::Address,  9,   4,   {"255", "255", "255", "0"},                3,  10},
    {NetParam::DnsServer,  "Label4", ParamBoxKind::Address, 13,   4,   {"168", "126", "63", "1"},                 4,  11},
    {NetParam::ServerIp,   "Label5", ParamBoxKind::Address, 17,   4,   {"192", "168", "0", "225"},                5,  12},
    {NetParam::ServerPort, "Label6", ParamBoxKind::Port,    21,   1,   {"50000"},                                 6,  13},
    {NetParam::ClientPort, "Label8", ParamBoxKind::Port,    28,   1,   {"50000"},                                16,  17},
    {NetParam::Mac,        "Label7", ParamBoxKind::Mac,     22,   6,   {"AA", "AA", "AA", "AA", "AA", "AA"},      7,  14},
}};
// clang-format on

constexpr int LabelWidth = 176;
constexpr int BoxLeft = 184;
constexpr int BoxGap = 4;
constexpr int ButtonWidth = 58;

// Maximum characters per box: three decimal digits for an address byte, five for a port, two hex
// digits for a MAC byte. Any other kind value falls through to 0.
int maxLength(ParamBoxKind kind)
{
    switch (kind) {
    case ParamBoxKind::Address:
        return 3;
    case ParamBoxKind::Port:
        return 5;
    case ParamBoxKind::Mac:
        return 2;
    }
    return 0;
}

// These widths let a full row of boxes fit before the buttons. With IP_Setup's 500-pixel rows,
// four address boxes end at 184 + 3 × 40 + 36 = 340 and six MAC boxes at 184 + 5 × 30 + 26 = 360,
// both left of Read at 376.
int boxWidth(ParamBoxKind kind)
{
    switch (kind) {
    case ParamBoxKind::Address:
        return 36;
    case ParamBoxKind::Port:
        return 56;
    case ParamBoxKind::Mac:
        return 26;
    }
    return 0;
}

QPushButton *rowButton(QWidget *parent, int number, const QString &caption,
                       const QString &rowCaption)
{
    // The object name Button<number> keeps the design numbering; the accessible name joins the row
    // caption and the button caption, so each Read and Write can be told apart.
    return named(new QPushButton(caption, parent), QStringLiteral("Button%1").arg(number),
                 rowCaption + u' ' + caption);
}

} // namespace

const std::array<ParamRowConfig, protocol::NetParamCount> &paramRowConfigs()
{
    return rowConfigs;
}

ParamRow::ParamRow(const ParamRowConfig &config, int width, QWidget *parent)
    : QWidget(parent), m_config(config)
{
    const QString rowCaption = caption();
    setObjectName(QStringLiteral("%1 row").arg(rowCaption));
    resize(width, Height);

    m_label = named(new QLabel(rowCaption, this), QString::fromLatin1(config.label), rowCaption);
    m_label->setGeometry(0, 0, LabelWidth, Height);

    const int boxWidthPx = boxWidth(config.kind);
    for (int i = 0; i < config.boxCount; ++i) {
        // Box i is named Edit<firstBox + i>, so the Client IP row gets Edit1 to Edit4 and the MAC
        // row Edit22 to Edit27. The default text is taken by the same index.
        auto *box = named(new QLineEdit(QString::fromLatin1(config.defaults[std::size_t(i)]), this),
                          QStringLiteral("Edit%1").arg(config.firstBox + i),
                          QStringLiteral("%1 box %2").arg(rowCaption).arg(i + 1));
        box->setMaxLength(maxLength(config.kind));
        box->setAlignment(Qt::AlignCenter);
        box->setGeometry(BoxLeft + i * (boxWidthPx + BoxGap), 1, boxWidthPx, Height - 2);
        m_boxes.append(box);
    }
    // Every table entry has at least one box, so first() always has an element.
    m_label->setBuddy(m_boxes.first());

    m_read = rowButton(this, config.readButton, QStringLiteral("Read"), rowCaption);
    // Read sits 124 pixels from the right edge and Write 62, each followed by a 4-pixel gap.
    m_read->setGeometry(width - 2 * (ButtonWidth + BoxGap), 0, ButtonWidth, Height);
    m_write = rowButton(this, config.writeButton, QStringLiteral("Write"), rowCaption);
    m_write->setGeometry(width - (ButtonWidth + BoxGap), 0, ButtonWidth, Height);
}

QString ParamRow::caption() const
{
    return QString::fromLatin1(protocol::netParamInfo(m_config.param).caption);
}

QByteArray ParamRow::value() const
{
    QStringList texts;
    for (const QLineEdit *box : m_boxes)
        texts.append(stripped(box->text()));
    return ParamRequests::value(m_config.param, texts);
}

#include "moc_paramrow.cpp"
