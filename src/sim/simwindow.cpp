/*
 * Builds the simulator's window from four parts stacked top to bottom: the channel lamps, the page
 * and network-parameter tables side by side, the link news label and the frame log. Whenever
 * ControllerModel::changed fires, every lamp and table cell is redrawn from the model. Each
 * reception appends one log line and updates the counters, and only the newest news lines are
 * kept. The tables are read-only grids whose items are all created up front, so the show functions
 * only set text, fonts and backgrounds.
 */
#include "simwindow.h"

#include "lampwidget.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using protocol::NetParam;

namespace sim {

namespace {

// Once more lines have arrived than this, the oldest drop off, so the label shows at most the
// newest four.
constexpr int NewsLinesShown = 4;

QTableWidget *makeTable(const QString &objectName, const QString &accessibleName, int rows,
                        int columns, QWidget *parent)
{
    auto *table = new QTableWidget(rows, columns, parent);
    table->setObjectName(objectName);
    table->setAccessibleName(accessibleName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // As tall as its rows: the frame log below takes the rest of the window.
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels, fixed so that rows never grow.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Every cell gets an item here because showPages, showParams and markRow use item()
            // without a null check.
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    }
    return table;
}

QString countText(qint64 count, const QString &noun)
{
    // The "s" is added for every count except 1: "0 frames", "1 frame", "2 errors".
    return QStringLiteral("%1 %2%3").arg(count).arg(noun).arg(count == 1 ? "" : "s");
}

// Marks the row that the controller has selected.
void markRow(QTableWidget *table, int selectedRow)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem *item = table->item(row, column);
            QFont font = item->font();
            font.setBold(row == selectedRow);
            item->setFont(font);
            // Every row is reset, so the previous selection loses its mark. A selectedRow outside
            // the table, such as -1, leaves all rows plain.
            item->setBackground(row == selectedRow ? table->palette().alternateBase()
                                                   : table->palette().base());
        }
    }
}

} // namespace

SimWindow::SimWindow(Simulator &simulator, QWidget *parent)
    : QWidget(parent), m_simulator(simulator)
{
    setObjectName(QStringLiteral("SimWindow"));
    setWindowTitle(
        QStringLiteral("kseries-sim: %1 controller").arg(modelName(simulator.model().model())));

    m_news = new QLabel(this);
    m_news->setObjectName(QStringLiteral("LinkNews"));
    m_news->setAccessibleName(QStringLiteral("Links"));
    m_news->setTextInteractionFlags(Qt::TextSelectableByMouse); // the pty path is copied from here
    m_news->setWordWrap(true);

    auto *middle = new QHBoxLayout;
    middle->addWidget(buildPages(), 1);
    middle->addWidget(buildParams(), 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildLamps());
    layout->addLayout(middle);
    layout->addWidget(m_news);
    layout->addWidget(buildLog(), 1);

    connect(&simulator.model(), &ControllerModel::changed, this, &SimWindow::showModel);
    connect(&simulator, &Simulator::received, this, &SimWindow::addReception);
    connect(&simulator, &Simulator::linkStatus, this, &SimWindow::addNews);
    // The first fill happens here, so the window shows the model's state before any frame arrives.
    showModel();
    resize(860, 600);
}

QWidget *SimWindow::buildLamps()
{
    auto *box = new QGroupBox(QStringLiteral("Channels"), this);
    auto *row = new QHBoxLayout(box);
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        // Lamps are stored at channel - 1 and read back through lamp(channel), so CH1 sits at
        // index 0.
        m_lamps[std::size_t(channel - 1)] = new LampWidget(channel, box);
        row->addWidget(lamp(channel));
    }
    return box;
}

QWidget *SimWindow::buildPages()
{
    auto *box = new QGroupBox(QStringLiteral("Pages"), this);
    m_pageState = new QLabel(box);
    m_pageState->setObjectName(QStringLiteral("PageState"));
    m_pageTable = makeTable(QStringLiteral("PageTable"), QStringLiteral("Page levels"), PageSlots,
                            ChannelCount, box);
    QStringList pages;
    QStringList channels;
    for (int page = 1; page <= PageSlots; ++page)
        pages << QStringLiteral("Page%1").arg(page);
    for (int channel = 1; channel <= ChannelCount; ++channel)
        channels << QStringLiteral("CH%1").arg(channel);
    m_pageTable->setVerticalHeaderLabels(pages);
    m_pageTable->setHorizontalHeaderLabels(channels);
    m_pageTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(box);
    layout->addWidget(m_pageState);
    layout->addWidget(m_pageTable);
    layout->addStretch();
    return box;
}

QWidget *SimWindow::buildParams()
{
    auto *box = new QGroupBox(QStringLiteral("Network parameters"), this);
    m_paramTable = makeTable(QStringLiteral("ParamTable"), QStringLiteral("Network parameters"),
                             protocol::NetParamCount, 1, box);
    QStringList captions;
    for (int index = 0; index < protocol::NetParamCount; ++index)
        captions << QString::fromLatin1(protocol::netParamInfo(NetParam(index)).caption);
    m_paramTable->setVerticalHeaderLabels(captions);
    m_paramTable->horizontalHeader()->hide();
    m_paramTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(box);
    layout->addWidget(m_paramTable);
    layout->addStretch();
    return box;
}

QWidget *SimWindow::buildLog()
{
    auto *box = new QGroupBox(QStringLiteral("Frames received"), this);
    m_logView = new QListView(box);
    m_logView->setObjectName(QStringLiteral("FrameLog"));
    m_logView->setAccessibleName(QStringLiteral("Frames received"));
    m_logView->setModel(&m_frameLog);
    // Uniform item sizes spare the view from measuring each log line as the log fills up to its
    // line cap.
    m_logView->setUniformItemSizes(true);
    m_logView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_counts = new QLabel(box);
    m_counts->setObjectName(QStringLiteral("FrameCounts"));
    // This matches what countText gives for zero frames and zero errors.
    m_counts->setText(QStringLiteral("0 frames, 0 errors"));

    auto *layout = new QVBoxLayout(box);
    layout->addWidget(m_logView);
    layout->addWidget(m_counts);
    return box;
}

void SimWindow::showModel()
{
    const ControllerModel &model = m_simulator.model();
    for (int channel = 1; channel <= ChannelCount; ++channel)
        lamp(channel)->setState(model.level(channel), model.isOn(channel),
                                model.brightness(channel));
    showPages();
    showParams();
}

void SimWindow::showPages()
{
    const ControllerModel &model = m_simulator.model();
    const int selected = model.selectedPage();
    // For example, page mode on, 3 pages and page 2 selected while waiting for values reads "Page
    // mode on, 3 pages, selected 2, awaiting values".
    m_pageState->setText(
        QStringLiteral("Page mode %1, %2 pages, selected %3%4")
            .arg(model.pageMode() ? QStringLiteral("on") : QStringLiteral("off"))
            .arg(model.pageCount())
            .arg(selected == 0 ? QStringLiteral("none") : QString::number(selected))
            .arg(model.awaitingPageValues() ? QStringLiteral(", awaiting values") : QString()));
    for (int page = 1; page <= PageSlots; ++page) {
        const ChannelLevels levels = model.pageLevels(page);
        for (int channel = 1; channel <= ChannelCount; ++channel)
            m_pageTable->item(page - 1, channel - 1)
                ->setText(QString::number(levels.at(std::size_t(channel - 1))));
    }
    // Pages count from 1 and rows from 0. A selected page of 0 means none, which gives row -1, and
    // markRow leaves that unmarked.
    markRow(m_pageTable, selected - 1);
}

void SimWindow::showParams()
{
    const ControllerModel &model = m_simulator.model();
    for (int index = 0; index < protocol::NetParamCount; ++index) {
        const auto param = NetParam(index);
        m_paramTable->item(index, 0)->setText(paramValueText(param, model.paramValue(param)));
    }
    // selectedParam() is passed unchanged, so it is used directly as a row index, like index
    // above.
    markRow(m_paramTable, model.selectedParam());
}

void SimWindow::addReception(const Reception &reception)
{
    QScrollBar *scroll = m_logView->verticalScrollBar();
    // This is read before appending. Only a view already at the bottom follows new lines, so a
    // view scrolled up into history stays where it is.
    const bool following = scroll->value() == scroll->maximum();
    m_frameLog.append(logLine(reception));
    if (following)
        m_logView->scrollToBottom();
    // The counts come from the simulator, not from the log, because the log keeps only its newest
    // lines.
    m_counts->setText(countText(m_simulator.frameCount(), QStringLiteral("frame")) +
                      QStringLiteral(", ") +
                      countText(m_simulator.errorCount(), QStringLiteral("error")));
}

void SimWindow::addNews(const QString &text)
{
    m_newsLines.append(text);
    // On the fifth call this drops the first line, leaving the newest NewsLinesShown lines.
    while (m_newsLines.size() > NewsLinesShown)
        m_newsLines.removeFirst();
    m_news->setText(m_newsLines.join(u'\n'));
}

} // namespace sim

#include "moc_simwindow.cpp"
