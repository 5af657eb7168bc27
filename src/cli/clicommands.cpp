/*
 * Turns the words of one CLI command into a prepared action. All checks are done before anything
 * is sent. prepare looks up the command in commandInfos and builds a CommandParser with only that
 * command's options. It parses and validates every argument, and throws AppError with a message
 * naming the bad argument. It returns a PreparedCommand holding either a closure that performs the
 * sends later or, for --help, the help text with no action. The closures hold the session's
 * FrameSender and this by reference, so they must run while this object and its session live.
 * commandSummary and the usage messages draw on the same table.
 */
#include "clicommands.h"

#include "cliusage.h"
#include "commandsends.h"
#include "conversion.h"
#include "framesender.h"
#include "hex.h"
#include "pagedownload.h"
#include "pagestore.h"
#include "paramrequests.h"
#include "receivelines.h"
#include "seriallink.h"
#include "session.h"
#include "stopsignals.h"
#include "testframes.h"
#include "udplink.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

using protocol::LevelWidth;

namespace {

// One table row, used for the command summary, for each command's help and for usage errors.
struct CommandInfo
{
    const char *name;
    const char *syntax;
    const char *description;
};

// clang-format off
const CommandInfo commandInfos[] = {
    {"comform",    "",                                      "COMFORM."},
    {"level",      "--model KA|KB|KC CH LEVEL",             "One channel's level, as its slider sends it."},
    {"send",       "--model M CH=LEVEL...",                 "Levels channel by channel, as the multi-channel SEND."},
    {"master",     "--model M --channels LIST LEVEL",       "One level for several channels, as the master slider."},
    {"onoff",      "LIST|none",                             "The lit channels, as CH ON/OFF SEND; the others go dark."},
    {"pages",      "FILE --max-page N [--group 2|4|8]",     "The page download from a page store file."},
    {"ip",         "read PARAM | write PARAM VALUE",        "Read or write a network parameter, as IP_Setup."},
    {"text-level", "V",                                     "The text level message, 0-4095."},
    {"blink",      "--hold1 MS --hold2 MS --repeat N",      "The blink test."},
    {"chase",      "--interval MS --cycles N",              "The chase test."},
    {"sweep",      "--passes N --channels LIST",            "The test sweep of the KA master."},
    {"raw",        "HEX...",                                "Any bytes, as hex pairs, in one send."},
    {"wait",       "MS",                                    "Pause (in scripts)."},
    {"listen",     "[--seconds N] [--timestamps]",          "Print what arrives on the links until stopped."},
};
// clang-format on

const CommandInfo *commandInfo(const QString &name)
{
    // An exact, case-sensitive match on the command name.
    for (const CommandInfo &info : commandInfos) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

void printLine(std::FILE *stream, const QString &line)
{
    // The line is encoded in the local 8-bit encoding, with the newline added.
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    // Flushed after every line, so output such as listen's appears at once, even when piped.
    std::fflush(stream);
}

// One command's own parser: its options, its positional arguments and --help.
class CommandParser
{
public:
    // m_info is kept by reference; the table entries are static, so the reference stays valid.
    explicit CommandParser(const CommandInfo &info) : m_info(info)
    {
        m_parser.setApplicationDescription(QString::fromLatin1(info.description));
        // The option returned by addHelpOption replaces the one set at construction, so
        // isSet(m_help) tests the option actually registered.
        m_help = m_parser.addHelpOption();
    }

    void addOption(const QString &name, const QString &description, const QString &valueName = {},
                   const QString &defaultValue = {})
    {
        // A default value is what value() returns when the option is not given.
        m_parser.addOption(QCommandLineOption(name, description, valueName, defaultValue));
    }

    // False when --help was asked: help() holds the text.
    bool parse(const QStringList &arguments)
    {
        // parse reports errors instead of exiting, and they are rethrown with the command name in
        // front. The first argument is the command name, which QCommandLineParser takes as the
        // program name and skips.
        if (!m_parser.parse(arguments))
            throw AppError(QStringLiteral("%1: %2").arg(name(), m_parser.errorText()));
        // --help wins over everything else, since no other value is checked before this point.
        return !m_parser.isSet(m_help);
    }

    QString help() const
    {
        // Qt's help text opens with its own usage line. Everything before the first newline is
        // replaced, and the descriptions and options after it are kept.
        QString text = m_parser.helpText();
        const qsizetype lineEnd = text.indexOf(u'\n');
        // trimmed drops the trailing space left by a command with no syntax. For example, "wait"
        // gives "Usage: kseries-cli [link options] wait MS".
        return QStringLiteral("Usage: kseries-cli [link options] %1 %2")
                   .arg(name(), QLatin1String(m_info.syntax))
                   .trimmed() +
               text.mid(lineEnd);
    }

    QString name() const { return QString::fromLatin1(m_info.name); }
    bool isSet(const QString &option) const { return m_parser.isSet(option); }
    QString value(const QString &option) const { return m_parser.value(option); }
    int number(const QString &option, int minimum, int maximum) const
    {
        // The option name gets "--" in front for messages, as in "--group: 9 is out of range
        // (2-8)".
        return checkedNumber(QStringLiteral("--") + option, value(option), minimum, maximum);
    }

    // The positional arguments, between `minimum` and `maximum` of them.
    QStringList positional(int minimum, int maximum) const
    {
        const QStringList arguments = m_parser.positionalArguments();
        // Too few or too many positional arguments fail with the command's usage line.
        if (arguments.size() < minimum || arguments.size() > maximum)
            throw AppError(QStringLiteral("%1: expects %2").arg(name(), usage()));
        return arguments;
    }

    QString required(const QString &option) const
    {
        // A required option that is missing is named in the error along with the usage line.
        if (!isSet(option))
            throw AppError(QStringLiteral("%1: --%2 is missing (%3)").arg(name(), option, usage()));
        return value(option);
    }

private:
    QString usage() const
    {
        return QStringLiteral("%1 %2").arg(name(), QLatin1String(m_info.syntax)).trimmed();
    }

    const CommandInfo &m_info;
    QCommandLineParser m_parser;
    QCommandLineOption m_help{QStringLiteral("help")};
};

// The level encoding width and the highest level a model accepts.
struct Model
{
    LevelWidth width;
    int maximum;
};

Model modelOf(const QString &text)
{
    // Matched case-insensitively, so "kb" is accepted.
    const QString name = text.toUpper();
    if (name == QLatin1String("KA"))
        return {LevelWidth::OneByte, 255};
    if (name == QLatin1String("KB") || name == QLatin1String("KC"))
        return {LevelWidth::TwoBytes, 999};
    throw AppError(QStringLiteral("--model: '%1' is not KA, KB or KC").arg(entryForMessage(text)));
}

int channelOf(const QString &argument, const QString &text)
{
    // Channels are numbered 1 to 8.
    return checkedNumber(argument, text, 1, 8);
}

int levelOf(const QString &argument, const QString &text, const Model &model)
{
    // The range depends on the model. For example, level 300 is rejected for KA (0-255) and
    // accepted for KB (0-999).
    return checkedNumber(argument, text, 0, model.maximum);
}

// "1,2,5": channels 1..8, each once.
quint8 channelMask(const QString &argument, const QString &text)
{
    // Each listed channel adds its bit; "1,2,5" gives the bits of channels 1, 2 and 5 together. A
    // repeat such as "1,1" is caught when its bit is already set.
    quint8 mask = 0;
    for (const QString &part : text.split(u',')) {
        const quint8 bit = protocol::channelBit(channelOf(argument, part.trimmed()));
        if (mask & bit)
            throw AppError(
                QStringLiteral("%1: channel %2 is named twice").arg(argument, part.trimmed()));
        mask |= bit;
    }
    return mask;
}

QByteArray hexPairs(const QStringList &arguments)
{
    // The whole argument must be a nonzero, even count of hex digits. "0100" becomes the two bytes
    // 01 and 00; "1" and "0g" are rejected.
    static const QRegularExpression pairs(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    QByteArray bytes;
    for (const QString &argument : arguments) {
        if (!pairs.match(argument).hasMatch())
            throw AppError(QStringLiteral("HEX: '%1' is not hex pairs (such as 01 or 0100)")
                               .arg(entryForMessage(argument)));
        // Every argument's bytes are appended in order into one array.
        bytes += QByteArray::fromHex(argument.toLatin1());
    }
    return bytes;
}

// A parameter's value as one text: "192.168.0.230", "50000", "AA:BB:CC:DD:EE:FF".
QByteArray paramValue(protocol::NetParam param, const QString &text)
{
    const QString caption = QString::fromLatin1(protocol::netParamInfo(param).caption);
    const int count = ParamRequests::boxCount(param);
    const bool mac = param == protocol::NetParam::Mac;
    // Splits the text on the parameter's own separator. The parts must number exactly as many as
    // the parameter's boxes.
    QStringList parts = text.split(ParamRequests::textSeparator(param));
    // A MAC address written with dashes, such as AA-BB-CC-DD-EE-FF, is accepted as well.
    if (mac && parts.size() == 1)
        parts = text.split(u'-');
    if (parts.size() != count) {
        const QString form = count == 1 ? QStringLiteral("a port number")
                             : mac      ? QStringLiteral("six hex bytes such as AA:BB:CC:DD:EE:FF")
                                        : QStringLiteral("four numbers such as 192.168.0.230");
        throw AppError(
            QStringLiteral("VALUE: '%1' is not %2 (%3)").arg(entryForMessage(text), form, caption));
    }
    for (QString &part : parts) {
        part = part.trimmed();
        const int maximum = count == 1 ? 65535 : 255;
        // MAC parts are read as hex, and their errors get the "VALUE: " prefix. Other parts are
        // read as decimal.
        const int number = mac ? [&part] {
            try {
                return hexToInt(part);
            } catch (const AppError &error) {
                throw AppError(QStringLiteral("VALUE: ") + error.message());
            }
        }()
                               : checkedNumber(QStringLiteral("VALUE"), part);
        if (number < 0 || number > maximum)
            throw AppError(QStringLiteral("VALUE: %1 is out of range for %2").arg(part, caption));
    }
    // The trimmed parts are what get encoded.
    return ParamRequests::value(param, parts);
}

} // namespace

// Any toInt error is rethrown with the argument's name in front.
int checkedNumber(const QString &argument, const QString &text)
{
    try {
        return toInt(text);
    } catch (const AppError &error) {
        throw AppError(argument + QStringLiteral(": ") + error.message());
    }
}

int checkedNumber(const QString &argument, const QString &text, int minimum, int maximum)
{
    const int value = checkedNumber(argument, text);
    // For example, checkedNumber("--group", "16", 2, 8) throws "--group: 16 is out of range
    // (2-8)".
    if (value < minimum || value > maximum)
        throw AppError(QStringLiteral("%1: %2 is out of range (%3-%4)")
                           .arg(argument, text)
                           .arg(minimum)
                           .arg(maximum));
    return value;
}

QString commandSummary()
{
    QString text;
    // Each command gives two lines: its name and syntax, then its description indented below.
    for (const CommandInfo &info : commandInfos)
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(info.name), QLatin1String(info.syntax),
                         QLatin1String(info.description));
    return text;
}

PreparedCommand CliCommands::prepare(const QStringList &arguments)
{
    // An empty argument list gives an empty name, which no table entry matches, so it ends in the
    // "is not a command" error.
    const QString name = arguments.value(0);
    const CommandInfo *info = commandInfo(name);
    if (!info)
        throw AppError(
            QStringLiteral("'%1' is not a command (see --help)").arg(entryForMessage(name)));
    CommandParser parser(*info);

    // Each option is added only to the commands that use it. Any other command's parse rejects it
    // as unknown.
    if (name == QLatin1String("level") || name == QLatin1String("send") ||
        name == QLatin1String("master"))
        parser.addOption(QStringLiteral("model"), QStringLiteral("KA, KB or KC."),
                         QStringLiteral("M"));
    if (name == QLatin1String("master") || name == QLatin1String("sweep"))
        parser.addOption(QStringLiteral("channels"), QStringLiteral("Channels, such as 1,2,5."),
                         QStringLiteral("LIST"));
    if (name == QLatin1String("pages")) {
        parser.addOption(QStringLiteral("max-page"), QStringLiteral("Pages to send, 0-4."),
                         QStringLiteral("N"));
        parser.addOption(QStringLiteral("group"),
                         QStringLiteral("Channels a page carries: 2, 4 or 8 (8)."),
                         QStringLiteral("N"), QStringLiteral("8"));
    }
    if (name == QLatin1String("blink")) {
        parser.addOption(QStringLiteral("hold1"),
                         QStringLiteral("How long CH1 and CH3 stay lit, ms (1000)."),
                         QStringLiteral("MS"), QStringLiteral("1000"));
        parser.addOption(QStringLiteral("hold2"),
                         QStringLiteral("How long CH2 and CH4 stay lit, ms (1000)."),
                         QStringLiteral("MS"), QStringLiteral("1000"));
        parser.addOption(QStringLiteral("repeat"), QStringLiteral("Cycles (100)."),
                         QStringLiteral("N"), QStringLiteral("100"));
    }
    if (name == QLatin1String("chase")) {
        parser.addOption(QStringLiteral("interval"),
                         QStringLiteral("Wait before each pass, ms (30)."), QStringLiteral("MS"),
                         QStringLiteral("30"));
        parser.addOption(QStringLiteral("cycles"), QStringLiteral("Passes on and off (1)."),
                         QStringLiteral("N"), QStringLiteral("1"));
    }
    if (name == QLatin1String("sweep"))
        parser.addOption(QStringLiteral("passes"), QStringLiteral("Ramps of 0 to 255 (1)."),
                         QStringLiteral("N"), QStringLiteral("1"));
    if (name == QLatin1String("listen")) {
        parser.addOption(QStringLiteral("seconds"),
                         QStringLiteral("End after N seconds (default: at Ctrl-C)."),
                         QStringLiteral("N"));
        parser.addOption(QStringLiteral("timestamps"),
                         QStringLiteral("Begin each line with the time of arrival."));
    }

    // Options may stand anywhere among the arguments; "--" ends them.
    if (!parser.parse(arguments))
        return {{}, parser.help()};

    FrameSender &sender = m_session.sender();
    // Wraps one prepared Send in an action that sends it when run. The Send is copied into the
    // closure; the sender is held by reference.
    const auto sendOne = [&sender](const CommandSends::Send &send) {
        return [&sender, send] { CommandSends::send(sender, send); };
    };

    if (name == QLatin1String("comform")) {
        // positional(0, 0) makes any extra word an error.
        parser.positional(0, 0);
        return {sendOne(CommandSends::comForm()), {}};
    }
    if (name == QLatin1String("level")) {
        const QStringList args = parser.positional(2, 2);
        const Model model = modelOf(parser.required(QStringLiteral("model")));
        const int channel = channelOf(QStringLiteral("CH"), args[0]);
        const int level = levelOf(QStringLiteral("LEVEL"), args[1], model);
        return {
            sendOne(CommandSends::channelLevel(protocol::channelBit(channel), level, model.width)),
            {}};
    }
    if (name == QLatin1String("send")) {
        // At most eight pairs fit, since duplicate channels are rejected below.
        const QStringList args = parser.positional(1, 8);
        const Model model = modelOf(parser.required(QStringLiteral("model")));
        // The QMap sorts by channel, so "3=10 1=20" sends channel 1 first, then channel 3.
        QMap<int, int> levels; // channel order, as the rows stand
        for (const QString &pair : args) {
            const QStringList parts = pair.split(u'=');
            if (parts.size() != 2)
                throw AppError(QStringLiteral("CH=LEVEL: '%1' is not a channel=level pair")
                                   .arg(entryForMessage(pair)));
            const int channel = channelOf(QStringLiteral("CH"), parts[0]);
            if (levels.contains(channel))
                throw AppError(QStringLiteral("CH=LEVEL: channel %1 is named twice").arg(channel));
            levels.insert(channel, levelOf(QStringLiteral("LEVEL"), parts[1], model));
        }
        QVector<CommandSends::Send> sends;
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            sends.append(
                CommandSends::channelSend(protocol::channelBit(it.key()), it.value(), model.width));
        // Each channel goes out as its own send, in channel order.
        return {[&sender, sends] {
                    for (const CommandSends::Send &send : sends)
                        CommandSends::send(sender, send);
                },
                {}};
    }
    if (name == QLatin1String("master")) {
        const QStringList args = parser.positional(1, 1);
        const Model model = modelOf(parser.required(QStringLiteral("model")));
        const quint8 mask =
            channelMask(QStringLiteral("--channels"), parser.required(QStringLiteral("channels")));
        const int level = levelOf(QStringLiteral("LEVEL"), args[0], model);
        return {sendOne(CommandSends::masterLevel(mask, level, model.width)), {}};
    }
    if (name == QLatin1String("onoff")) {
        const QStringList args = parser.positional(1, 1);
        // "none", in any case, gives an empty mask, which leaves every channel dark.
        const quint8 mask = args[0].compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
                                ? 0
                                : channelMask(QStringLiteral("LIST"), args[0]);
        return {sendOne(CommandSends::onOff(mask)), {}};
    }
    if (name == QLatin1String("text-level")) {
        const QStringList args = parser.positional(1, 1);
        return {
            sendOne(CommandSends::textLevel(checkedNumber(QStringLiteral("V"), args[0], 0, 4095))),
            {}};
    }
    if (name == QLatin1String("raw")) {
        // The upper bound only caps the count; one or more hex arguments all go out as a single
        // send labelled "RAW : ".
        const QByteArray bytes = hexPairs(parser.positional(1, 1 << 20));
        return {sendOne({{{QStringLiteral("RAW : "), bytes}}, SendKind::Command}), {}};
    }
    if (name == QLatin1String("wait")) {
        // Up to 3600000 ms, one hour. The session's pause function is looked up only when the
        // action runs.
        const int ms = checkedNumber(QStringLiteral("MS"), parser.positional(1, 1)[0], 0, 3600000);
        return {[this, ms] { m_session.pause()(ms); }, {}};
    }
    if (name == QLatin1String("ip")) {
        const QStringList args = parser.positional(2, 3);
        // The first word must be read or write. The count check then requires a PARAM for read and
        // a PARAM and VALUE for write.
        const bool write = args[0] == QLatin1String("write");
        if (!write && args[0] != QLatin1String("read"))
            throw AppError(
                QStringLiteral("ip: '%1' is neither read nor write").arg(entryForMessage(args[0])));
        if (args.size() != (write ? 3 : 2))
            throw AppError(write ? QStringLiteral("ip write: expects PARAM VALUE")
                                 : QStringLiteral("ip read: expects PARAM"));
        const auto param = ParamRequests::paramOf(args[1]);
        // An unknown parameter is reported together with the captions of all
        // protocol::NetParamCount parameters.
        if (!param) {
            QStringList captions;
            for (int i = 0; i < protocol::NetParamCount; ++i)
                captions.append(
                    QLatin1String(protocol::netParamInfo(protocol::NetParam(i)).caption));
            throw AppError(QStringLiteral("PARAM: '%1' is not one of %2")
                               .arg(entryForMessage(args[1]), captions.join(u", ")));
        }
        if (!write)
            return {[this, p = *param] { ParamRequests(m_session).read(p); }, {}};
        // A written value is checked and encoded now, so a bad value fails before anything is
        // sent.
        const QByteArray value = paramValue(*param, args[2]);
        return {[this, p = *param, value] { ParamRequests(m_session).write(p, value); }, {}};
    }
    if (name == QLatin1String("pages")) {
        const QString file = parser.positional(1, 1)[0];
        // A max page of 0 reads no pages.
        const int maxPage =
            checkedNumber(QStringLiteral("--max-page"), parser.required(QStringLiteral("max-page")),
                          0, PageStore::PageCount);
        // The range check accepts 2-8, and the test below narrows it to 2, 4 or 8; the default is
        // 8.
        const int group = parser.number(QStringLiteral("group"), 2, 8);
        if (group != 2 && group != 4 && group != 8)
            throw AppError(QStringLiteral("--group: %1 is not 2, 4 or 8").arg(group));
        // A missing file is reported before a PageStore is made on it.
        if (!QFileInfo(file).isFile())
            throw AppError(QStringLiteral("FILE: %1: no such page store file").arg(file));
        const PageStore store(file);
        QVector<QStringList> pages;
        // Pages 1 to max page are read, and in each only the first `group` channels must be
        // numbers. An error names the file, the page's section and the channel key. For example,
        // with group 4, channels 5 to 8 are not checked.
        for (int page = 1; page <= maxPage; ++page) {
            const QStringList texts = store.read(page);
            for (int channel = 1; channel <= group; ++channel)
                checkedNumber(QStringLiteral("%1 [%2] %3")
                                  .arg(file, PageStore::sectionOf(page),
                                       PageStore::channelKeys().at(channel - 1)),
                              texts.at(channel - 1));
            pages.append(texts);
        }
        // The download steps are worked out now; the action only sends them in order.
        const QVector<PageDownload::Step> steps = PageDownload::steps(maxPage, pages, group);
        return {[&sender, steps] {
                    for (const PageDownload::Step &step : steps)
                        CommandSends::send(sender,
                                           CommandSends::pageFrames(step.first, step.second));
                },
                {}};
    }
    if (name == QLatin1String("blink")) {
        parser.positional(0, 0);
        const int hold1 = parser.number(QStringLiteral("hold1"), 1, 3600000);
        const int hold2 = parser.number(QStringLiteral("hold2"), 1, 3600000);
        // A repeat of 0 only waits one hold2 and then sends the end step.
        const int repeat = parser.number(QStringLiteral("repeat"), 0, 1000000);
        // The window's timeline: step A one hold2 after the start, step B one hold1 later,
        // and one hold2 after the last step B the end.
        return {
            [this, &sender, hold1, hold2, repeat] {
                const PauseFunction &pause = m_session.pause();
                // For example, with hold1 1000, hold2 500 and repeat 2, step A goes at 500 ms, B
                // at 1500, A at 2000, B at 3000 and the end step at 3500.
                for (int cycle = 0; cycle < repeat; ++cycle) {
                    pause(hold2);
                    CommandSends::send(sender, CommandSends::blinkSet(TestFrames::blinkStepA()));
                    pause(hold1);
                    CommandSends::send(sender, CommandSends::blinkSet(TestFrames::blinkStepB()));
                }
                pause(hold2);
                CommandSends::send(sender, CommandSends::blinkSet(TestFrames::blinkEnd()));
            },
            {}};
    }
    if (name == QLatin1String("chase")) {
        parser.positional(0, 0);
        const int interval = parser.number(QStringLiteral("interval"), 1, 3600000);
        // Each cycle is two passes, on and then off, each after one interval wait. A cycles value
        // of 0 sends nothing.
        const int cycles = parser.number(QStringLiteral("cycles"), 0, 1000000);
        return {[this, &sender, interval, cycles] {
                    const PauseFunction &pause = m_session.pause();
                    for (int cycle = 0; cycle < cycles; ++cycle) {
                        for (const bool on : {true, false}) {
                            pause(interval);
                            // The pass gets the same pause function, so waits inside it use the
                            // session's pause too.
                            CommandSends::runChasePass(sender, pause, on);
                        }
                    }
                },
                {}};
    }
    if (name == QLatin1String("sweep")) {
        parser.positional(0, 0);
        const int passes = parser.number(QStringLiteral("passes"), 0, 1000000);
        const quint8 mask =
            channelMask(QStringLiteral("--channels"), parser.required(QStringLiteral("channels")));
        return {[&sender, passes, mask] {
                    for (int pass = 0; pass < passes; ++pass) {
                        // Each pass sends the levels 0 to 255 as one-byte master levels, 256 sends
                        // with no pause between them. For example, 2 passes make 512 sends.
                        for (int level = 0; level <= 255; ++level)
                            CommandSends::send(sender, CommandSends::masterLevel(
                                                           mask, level, LevelWidth::OneByte));
                    }
                },
                {}};
    }
    // Every other table name has been handled above, so only listen reaches here.
    Q_ASSERT(name == QLatin1String("listen"));
    parser.positional(0, 0);
    // --seconds is optional. Without it, seconds stays 0 and the loop runs until a stop is
    // requested.
    const int seconds = parser.isSet(QStringLiteral("seconds"))
                            ? parser.number(QStringLiteral("seconds"), 1, 24 * 3600 * 365)
                            : 0;
    const bool timestamps = parser.isSet(QStringLiteral("timestamps"));
    return {[this, seconds, timestamps] {
                // With --timestamps, each line starts with its arrival time, as in "14:03:07.125
                // ".
                const auto print = [timestamps](const QString &line) {
                    printLine(stdout, timestamps ? QDateTime::currentDateTime().toString(
                                                       QStringLiteral("HH:mm:ss.zzz ")) +
                                                       line
                                                 : line);
                };
                // A local event loop delivers the links' signals while the caller waits. Each
                // connection has the loop as its context, so they all end with it.
                QEventLoop loop;
                QObject::connect(
                    &m_session.udp(), &UdpLink::datagramReceived, &loop,
                    [print](const QByteArray &data, const QString &peer, quint16 port) {
                        // Empty datagrams are not printed.
                        if (!data.isEmpty())
                            print(ReceiveLines::datagramLine(data, peer, port));
                    });
                QObject::connect(&m_session.udp(), &UdpLink::receiveError, &loop,
                                 [print](const QString &peer, const QString &message) {
                                     print(ReceiveLines::receiveErrorLine(peer, message));
                                 });
                QObject::connect(
                    &m_session.serial(), &SerialLink::received, &loop,
                    [print](const QByteArray &bytes) { print(protocol::hexRendering(bytes)); });
                QObject::connect(&m_stop, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
                if (seconds > 0)
                    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
                // A stop that came before this point would not emit stopRequested again, so the
                // loop is not entered at all.
                if (!m_stop.stopped())
                    loop.exec();
            },
            {}};
}
