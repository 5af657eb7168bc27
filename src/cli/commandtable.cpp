/*
 * Builds the command table of kseries-cli and parses each command's words against it. buildTable()
 * makes one row per command: its syntax, help text, options, bounds on its positional arguments,
 * and a check function. The check function validates every value and returns a CommandJob ready to
 * start. prepareCommand() finds the row by the first word, parses the rest with CommandArguments,
 * then calls the row's check, so every error is thrown as AppError before anything is sent. Most
 * rows wrap their frames in a SendJob that captures the session by reference and the checked
 * values by copy; blink, chase, wait and listen return their own job types.
 */
#include "commandtable.h"

#include "clioptions.h"
#include "clioutput.h"
#include "commandjob.h"
#include "commandsends.h"
#include "conversion.h"
#include "framesender.h"
#include "pagedownload.h"
#include "pagedownloadrunner.h"
#include "pagestore.h"
#include "paramrequests.h"
#include "scriptsource.h"
#include "sequencejobs.h"
#include "session.h"
#include "sweeprunner.h"
#include "testframes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <climits>

using protocol::LevelWidth;

namespace {

// The largest payload of one IPv4 UDP datagram.
constexpr int MaxDatagramPayload = 65507;
// A page store is a small INI file; anything much larger is something else.
constexpr qint64 MaxPageStoreSize = 1 << 20;
// Upper bounds for the millisecond options and the cycle counts of blink, chase, sweep and wait.
constexpr int MaxMilliseconds = 3600000;
constexpr int MaxCount = 1000000;

// A model's level width on the wire, and the highest level it accepts.
struct Model
{
    LevelWidth width;
    int maximum;
};

// Case-insensitive: "kb" gives two-byte levels up to 999, and "ka" gives one-byte levels up to
// 255.
Model modelOf(const QString &text)
{
    const QString name = text.toUpper();
    if (name == QLatin1String("KA"))
        return {LevelWidth::OneByte, 255};
    if (name == QLatin1String("KB") || name == QLatin1String("KC"))
        return {LevelWidth::TwoBytes, 999};
    throw AppError(QStringLiteral("--model: '%1' is not KA, KB or KC").arg(quoted(text)));
}

int channelOf(const QString &argument, const QString &text)
{
    // Channels are numbered 1 to 8, as protocol::channelBit takes them.
    return checkedNumber(argument, text, 1, 8);
}

// "1,2,5": channels 1..8, each once.
quint8 channelMask(const QString &argument, const QString &text)
{
    // Each listed channel sets its bit: "1,2,5" sets three bits, and spaces around the parts ("1,
    // 2") are allowed. "1,1" throws because the bit is already set.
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

int hexDigit(QChar c)
{
    // Returns -1 for any character that is not a hex digit, and hexPairs() rejects such an
    // argument.
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// "01 00 01 2C 04 04" or "0100012C0404": whole bytes, any case. maxBytes 0: no limit.
QByteArray hexPairs(const QStringList &arguments, int maxBytes)
{
    // All arguments are joined into one send: "01 00" as two words and "0100" as one give the same
    // two bytes. Each argument needs an even number of digits, so "1" or "012" throws. The size
    // limit counts all bytes so far, after each argument.
    QByteArray bytes;
    for (const QString &argument : arguments) {
        bool valid = !argument.isEmpty() && argument.size() % 2 == 0;
        for (qsizetype i = 0; valid && i < argument.size(); i += 2) {
            const int high = hexDigit(argument[i]);
            const int low = hexDigit(argument[i + 1]);
            valid = high >= 0 && low >= 0;
            bytes.append(char(high << 4 | low));
        }
        if (!valid)
            throw AppError(QStringLiteral("HEX: '%1' is not hex pairs (such as 01 or 0100)")
                               .arg(quoted(argument)));
        if (maxBytes > 0 && bytes.size() > maxBytes)
            throw AppError(QStringLiteral("HEX: more than %1 bytes do not fit in one datagram")
                               .arg(maxBytes));
    }
    return bytes;
}

// A parameter's value as one text: "192.168.0.230", "50000", "AA:BB:CC:DD:EE:FF".
QByteArray paramValue(protocol::NetParam param, const QString &text)
{
    // Splits the text at the parameter's separator. A MAC that yields one part is tried again with
    // dashes, so "AA-BB-CC-DD-EE-FF" is accepted too.
    const QString caption = QString::fromLatin1(protocol::netParamInfo(param).caption);
    const int count = ParamRequests::boxCount(param);
    const bool mac = param == protocol::NetParam::Mac;
    QStringList parts = text.split(ParamRequests::textSeparator(param));
    if (mac && parts.size() == 1)
        parts = text.split(u'-');
    // A box count of 1 is a port; a MAC needs six parts, and anything else needs four decimal
    // parts.
    if (parts.size() != count) {
        const QString form = count == 1 ? QStringLiteral("a port number")
                             : mac      ? QStringLiteral("six hex bytes such as AA:BB:CC:DD:EE:FF")
                                        : QStringLiteral("four numbers such as 192.168.0.230");
        throw AppError(
            QStringLiteral("VALUE: '%1' is not %2 (%3)").arg(quoted(text), form, caption));
    }
    // A port's single part may reach 65535; each part of an address is a byte, 0-255.
    const int maximum = count == 1 ? 65535 : 255;
    for (QString &part : parts) {
        part = part.trimmed();
        if (mac) {
            bool ok = false;
            // MAC parts are base 16, with at most two characters: "AB" is 171, and "ABC" throws.
            const int number = part.toInt(&ok, 16);
            if (!ok || part.size() > 2 || number < 0)
                throw AppError(QStringLiteral("VALUE: '%1' is not a hex byte (%2)")
                                   .arg(quoted(part), caption));
        } else {
            checkedNumber(QStringLiteral("VALUE (%1)").arg(caption), part, 0, maximum);
        }
    }
    // Only checked and trimmed parts reach ParamRequests::value for encoding.
    return ParamRequests::value(param, parts);
}

std::unique_ptr<CommandJob> sendJob(Session &session, const CommandSends::Send &send)
{
    // The session is captured by reference, so the job must not outlive it; the send itself is
    // copied in.
    return std::make_unique<SendJob>(
        [&session, send] { CommandSends::send(session.sender(), send); });
}

// The pages of a page store file, checked as the level commands check their levels.
QVector<QStringList> readPages(const QString &file, int maxPage, int group)
{
    // The checks run in order: the file exists, is a regular file, is within the size limit, and
    // can be read.
    const QFileInfo info(file);
    if (!info.exists())
        throw AppError(QStringLiteral("FILE: %1: no such file").arg(quoted(file)));
    if (!info.isFile())
        throw AppError(QStringLiteral("FILE: %1: not a regular file").arg(quoted(file)));
    if (info.size() > MaxPageStoreSize)
        throw AppError(QStringLiteral("FILE: %1: %2 bytes is too large for a page store")
                           .arg(quoted(file))
                           .arg(info.size()));
    // The store reads a file it cannot open or read as empty: every level 0. Sending that to
    // the controller's pages is no download of the file.
    QFile readable(file);
    // The read is only there to surface an open or read error through error(). PageStore reads the
    // file again itself.
    if (readable.open(QIODevice::ReadOnly))
        readable.read(MaxPageStoreSize);
    if (readable.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("FILE: %1: %2").arg(quoted(file), readable.errorString()));
    const PageStore store(file);
    QVector<QStringList> pages;
    // Each page from 1 to maxPage must hold integers 0-999 in its first `group` channels, with
    // errors naming file, section and key. With maxPage 0 nothing is read, and the list is empty.
    for (int page = 1; page <= maxPage; ++page) {
        const QStringList texts = store.read(page);
        for (int channel = 1; channel <= group; ++channel)
            checkedNumber(QStringLiteral("%1 [%2] %3")
                              .arg(file, PageStore::sectionOf(page),
                                   PageStore::channelKeys().at(channel - 1)),
                          texts.at(channel - 1), 0, 999);
        pages.append(texts);
    }
    return pages;
}

// The captions of all parameters, in enum order, joined by ", " for the ip help and its errors.
QString paramCaptions()
{
    QStringList captions;
    for (int i = 0; i < protocol::NetParamCount; ++i)
        captions.append(QLatin1String(protocol::netParamInfo(protocol::NetParam(i)).caption));
    return captions.join(u", ");
}

QVector<CommandRow> buildTable()
{
    // The model and channels option rows are shared by several commands, so their help reads the
    // same everywhere.
    const OptionRow model{QStringLiteral("model"), QStringLiteral("M"),
                           QStringLiteral("KA (levels 0-255), KB or KC (0-999)."), {}};
    const OptionRow channels{QStringLiteral("channels"), QStringLiteral("LIST"),
                              QStringLiteral("Channels 1-8, such as 1,2,5."), {}};
    QVector<CommandRow> table;

    // Each row gives name, syntax, description, options, minimum and maximum positional arguments,
    // and the check function.
    table.append({QStringLiteral("comform"), {}, QStringLiteral("COMFORM."), {}, 0, 0,
                  [](const CommandArguments &, CommandContext &context) {
                      return sendJob(context.session, CommandSends::comForm());
                  }});

    table.append({QStringLiteral("level"), QStringLiteral("--model KA|KB|KC CH LEVEL"),
                  QStringLiteral("One channel's level, as its slider sends it."), {model}, 2, 2,
                  [](const CommandArguments &args, CommandContext &context) {
                      // "level --model KA 3 200" sends level 200 to channel 3 as one byte. "level
                      // --model KA 3 300" throws, since KA stops at 255.
                      const Model m = modelOf(args.required(QStringLiteral("model")));
                      const int channel = channelOf(QStringLiteral("CH"), args.arguments()[0]);
                      const int level = checkedNumber(QStringLiteral("LEVEL"),
                                                      args.arguments()[1], 0, m.maximum);
                      return sendJob(context.session,
                                     CommandSends::channelLevel(protocol::channelBit(channel),
                                                                level, m.width));
                  }});

    table.append(
        {QStringLiteral("send"), QStringLiteral("--model M CH=LEVEL..."),
         QStringLiteral("Levels channel by channel, as the multi-channel SEND (in channel "
                        "order)."),
         {model}, 1, 8,
         [](const CommandArguments &args, CommandContext &context) -> std::unique_ptr<CommandJob> {
             const Model m = modelOf(args.required(QStringLiteral("model")));
             // QMap keeps the channels sorted, so "send --model KB 5=10 1=20" sends channel 1
             // before channel 5.
             QMap<int, int> levels; // channel order, as the rows stand
             for (const QString &pair : args.arguments()) {
                 const QStringList parts = pair.split(u'=');
                 if (parts.size() != 2)
                     throw AppError(QStringLiteral("CH=LEVEL: '%1' is not a channel=level pair")
                                        .arg(quoted(pair)));
                 const int channel = channelOf(QStringLiteral("CH"), parts[0]);
                 if (levels.contains(channel))
                     throw AppError(
                         QStringLiteral("CH=LEVEL: channel %1 is named twice").arg(channel));
                 levels.insert(channel,
                               checkedNumber(QStringLiteral("LEVEL"), parts[1], 0, m.maximum));
             }
             QVector<CommandSends::Send> sends;
             for (auto it = levels.cbegin(); it != levels.cend(); ++it)
                 sends.append(CommandSends::channelSend(protocol::channelBit(it.key()),
                                                        it.value(), m.width));
             Session &session = context.session;
             // Every pair is checked before the job exists, so one bad pair means nothing at all
             // is sent.
             return std::make_unique<SendJob>([&session, sends] {
                 for (const CommandSends::Send &send : sends)
                     CommandSends::send(session.sender(), send);
             });
         }});

    table.append({QStringLiteral("master"), QStringLiteral("--model M --channels LIST LEVEL"),
                  QStringLiteral("One level for several channels, as the master slider."),
                  {model, channels}, 1, 1,
                  [](const CommandArguments &args, CommandContext &context) {
                      const Model m = modelOf(args.required(QStringLiteral("model")));
                      // One mask and one level go out in a single master send for all listed
                      // channels.
                      const quint8 mask = channelMask(QStringLiteral("--channels"),
                                                      args.required(QStringLiteral("channels")));
                      const int level = checkedNumber(QStringLiteral("LEVEL"),
                                                      args.arguments()[0], 0, m.maximum);
                      return sendJob(context.session,
                                     CommandSends::masterLevel(mask, level, m.width));
                  }});

    table.append({QStringLiteral("onoff"), QStringLiteral("LIST|none"),
                  QStringLiteral("The lit channels, as CH ON/OFF SEND; the others go dark."),
                  {}, 1, 1,
                  [](const CommandArguments &args, CommandContext &context) {
                      const QString list = args.arguments()[0];
                      // "none", in any case, gives mask 0: every channel goes dark.
                      const quint8 mask =
                          list.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
                              ? 0
                              : channelMask(QStringLiteral("LIST"), list);
                      return sendJob(context.session, CommandSends::onOff(mask));
                  }});

    table.append(
        {QStringLiteral("pages"), QStringLiteral("FILE --max-page N [--group 2|4|8]"),
         QStringLiteral("The page download from a page store file (levels 0-999)."),
         {{QStringLiteral("max-page"), QStringLiteral("N"), QStringLiteral("Pages to send, 0-4."),
           {}},
          {QStringLiteral("group"), QStringLiteral("N"),
           QStringLiteral("Channels a page carries: 2, 4 or 8 (8)."), QStringLiteral("8")}},
         1, 1,
         [](const CommandArguments &args, CommandContext &context) -> std::unique_ptr<CommandJob> {
             // --max-page has no default and must be given; 0 is allowed and sends no pages.
             const int maxPage = checkedNumber(QStringLiteral("--max-page"),
                                               args.required(QStringLiteral("max-page")), 0,
                                               PageStore::PageCount);
             const int group = args.number(QStringLiteral("group"), 2, 8);
             // The range 2-8 is checked first, then only 2, 4 and 8 pass; "--group 3" throws here.
             if (group != 2 && group != 4 && group != 8)
                 throw AppError(QStringLiteral("--group: %1 is not 2, 4 or 8").arg(group));
             QString file = args.arguments()[0];
             // Inside a script, a relative FILE resolves against the script's directory.
             if (!context.scriptDir.isEmpty() && QFileInfo(file).isRelative())
                 file = QDir(context.scriptDir).filePath(file);
             const QVector<QStringList> pages = readPages(file, maxPage, group);
             Session &session = context.session;
             // Shared by the sending lambda and the progress lambda, so an interruption can report
             // "2 of 4 pages sent".
             auto sentPages = std::make_shared<int>(0);
             return std::make_unique<SendJob>(
                 [&session, maxPage, group, pages, sentPages] {
                     PageSource source;
                     // Page numbers start at 1, and the vector starts at 0.
                     source.levels = [&pages](int page) { return pages.at(page - 1); };
                     source.sent = [sentPages](int page) { *sentPages = page; };
                     PageDownloadRunner(session.sender()).run(maxPage, group, source);
                 },
                 [sentPages, maxPage] {
                     return QStringLiteral("%1 of %2 pages sent").arg(*sentPages).arg(maxPage);
                 });
         }});

    table.append(
        {QStringLiteral("ip"), QStringLiteral("read PARAM | write PARAM VALUE"),
         QStringLiteral("Read or write a network parameter, as IP_Setup. PARAM: ") +
             paramCaptions() + QStringLiteral(" (any case)."),
         {}, 2, 3,
         [](const CommandArguments &args, CommandContext &context) -> std::unique_ptr<CommandJob> {
             const QStringList &words = args.arguments();
             // The row allows 2 or 3 words; the count is checked again for the verb, so "ip read
             // mac x" throws.
             const bool write = words[0] == QLatin1String("write");
             if (!write && words[0] != QLatin1String("read"))
                 throw AppError(
                     QStringLiteral("ip: '%1' is neither read nor write").arg(quoted(words[0])));
             if (words.size() != (write ? 3 : 2))
                 throw AppError(write ? QStringLiteral("ip write: expects PARAM VALUE")
                                      : QStringLiteral("ip read: expects PARAM"));
             const auto param = ParamRequests::paramOf(words[1]);
             // An unknown name gives an empty optional; the error lists every valid caption.
             if (!param)
                 throw AppError(QStringLiteral("PARAM: '%1' is not one of %2")
                                    .arg(quoted(words[1]), paramCaptions()));
             Session &session = context.session;
             if (!write)
                 return std::make_unique<SendJob>(
                     [&session, p = *param] { ParamRequests(session).read(p); });
             // The value is parsed and encoded now, so a bad value throws before anything is sent.
             const QByteArray value = paramValue(*param, words[2]);
             return std::make_unique<SendJob>(
                 [&session, p = *param, value] { ParamRequests(session).write(p, value); });
         }});

    table.append({QStringLiteral("text-level"), QStringLiteral("V"),
                  QStringLiteral("The text level message, 0-4095."), {}, 1, 1,
                  [](const CommandArguments &args, CommandContext &context) {
                      // The text level accepts 0-4095, wider than the model-bound channel levels.
                      return sendJob(context.session,
                                     CommandSends::textLevel(checkedNumber(
                                         QStringLiteral("V"), args.arguments()[0], 0, 4095)));
                  }});

    table.append(
        {QStringLiteral("blink"), QStringLiteral("[--hold1 MS] [--hold2 MS] [--repeat N]"),
         QStringLiteral("The blink test, run to its end; a stop signal ends it with its end set."),
         {{QStringLiteral("hold1"), QStringLiteral("MS"),
           QStringLiteral("How long CH1 and CH3 stay lit, 1-3600000 ms (1000)."),
           QStringLiteral("1000")},
          {QStringLiteral("hold2"), QStringLiteral("MS"),
           QStringLiteral("How long CH2 and CH4 stay lit, 1-3600000 ms (1000)."),
           QStringLiteral("1000")},
          {QStringLiteral("repeat"), QStringLiteral("N"),
           QStringLiteral("Cycles, 0-1000000 (100)."), QStringLiteral("100")}},
         0, 0,
         [](const CommandArguments &args, CommandContext &context) -> std::unique_ptr<CommandJob> {
             // The options fall back to their row defaults (1000, 1000, 100) when not given, and
             // each is range-checked by number().
             return std::make_unique<BlinkJob>(
                 context.session, args.number(QStringLiteral("hold1"), 1, MaxMilliseconds),
                 args.number(QStringLiteral("hold2"), 1, MaxMilliseconds),
                 args.number(QStringLiteral("repeat"), 0, MaxCount));
         }});

    table.append(
        {QStringLiteral("chase"), QStringLiteral("[--interval MS] [--cycles N]"),
         QStringLiteral("The chase test: N passes on and off; a stop signal ends it with an off "
                        "pass."),
         {{QStringLiteral("interval"), QStringLiteral("MS"),
           QStringLiteral("Wait before each pass, 1-3600000 ms (30)."), QStringLiteral("30")},
          {QStringLiteral("cycles"), QStringLiteral("N"),
           QStringLiteral("Passes on and off, 0-1000000 (1)."), QStringLiteral("1")}},
         0, 0,
         [](const CommandArguments &args, CommandContext &context) -> std::unique_ptr<CommandJob> {
             // Defaults of 30 ms and 1 cycle come from the option rows; 0 cycles is allowed.
             return std::make_unique<ChaseJob>(
                 context.session, args.number(QStringLiteral("interval"), 1, MaxMilliseconds),
                 args.number(QStringLiteral("cycles"), 0, MaxCount));
         }});

    table.append(
        {QStringLiteral("sweep"), QStringLiteral("[--passes N] [--from LEVEL] --channels LIST"),
         QStringLiteral("The test sweep of the KA master: levels 0 to 255 a pass; a stop signal "
                        "stops it where it is."),
         {{QStringLiteral("passes"), QStringLiteral("N"),
           QStringLiteral("Ramps of 0 to 255, 0-1000000 (1)."), QStringLiteral("1")},
          {QStringLiteral("from"), QStringLiteral("LEVEL"),
           QStringLiteral("Where the first ramp starts, 0-255 (0)."), QStringLiteral("0")},
          channels},
         0, 0,
         [](const CommandArguments &args, CommandContext &context) -> std::unique_ptr<CommandJob> {
             const int passes = args.number(QStringLiteral("passes"), 0, MaxCount);
             // --from is bounded by SweepRunner::Top, the top of a one-byte ramp.
             const int from = args.number(QStringLiteral("from"), 0, SweepRunner::Top);
             const quint8 mask = channelMask(QStringLiteral("--channels"),
                                             args.required(QStringLiteral("channels")));
             Session &session = context.session;
             // Holds pass and level, with level -1 before the first send. A pass is counted at
             // each level 0, and at the very first level: with --from 100, pass 1 starts at 100
             // and pass 2 at the next 0.
             auto at = std::make_shared<std::pair<int, int>>(0, -1); // pass, level
             return std::make_unique<SendJob>(
                 [&session, passes, from, mask, at] {
                     SweepRunner::run(
                         passes,
                         [&session, mask, at](int level) {
                             if (level == 0 || at->second < 0)
                                 ++at->first;
                             at->second = level;
                             // The sweep always uses one-byte master levels, the KA width.
                             CommandSends::send(session.sender(),
                                                CommandSends::masterLevel(mask, level,
                                                                          LevelWidth::OneByte));
                         },
                         from);
                 },
                 [at, passes] {
                     return QStringLiteral("pass %1 of %2, at level %3")
                         .arg(at->first)
                         .arg(passes)
                         .arg(at->second);
                 });
         }});

    table.append(
        {QStringLiteral("raw"), QStringLiteral("HEX..."),
         QStringLiteral("Any bytes, as hex pairs (01 00 01 2C 04 04 or 0100012C0404), in one "
                        "send on both links; at most 65507 bytes with UDP targets."),
         {}, 1, INT_MAX,
         [](const CommandArguments &args, CommandContext &context) {
             // The datagram limit applies only with UDP targets; serial alone gets no limit (0).
             const QByteArray bytes =
                 hexPairs(args.arguments(), context.links.udpGiven() ? MaxDatagramPayload : 0);
             // A single raw send of kind Command, logged under the "RAW : " label.
             return sendJob(context.session, {{{QStringLiteral("RAW : "), bytes}},
                                              SendKind::Command});
         }});

    table.append({QStringLiteral("wait"), QStringLiteral("MS"),
                  QStringLiteral("Pause, 0-3600000 ms (in scripts)."), {}, 1, 1,
                  [](const CommandArguments &args, CommandContext &context) {
                      // WaitJob gets the output and the dry-run flag, so a dry run can show the
                      // pause without taking it.
                      return std::make_unique<WaitJob>(
                          checkedNumber(QStringLiteral("MS"), args.arguments()[0], 0,
                                        MaxMilliseconds),
                          context.output, context.dryRun);
                  }});

    table.append(
        {QStringLiteral("listen"), QStringLiteral("[--seconds N] [--timestamps]"),
         QStringLiteral("Print what arrives on the links until the time is up or a stop "
                        "signal. Without a link option it listens on the UDP local port."),
         {{QStringLiteral("seconds"), QStringLiteral("N"),
           QStringLiteral("End after N seconds (default: at Ctrl-C or SIGTERM)."), {}},
          {QStringLiteral("timestamps"), {},
           QStringLiteral("Begin each line with the time of arrival."), {}}},
         0, 0,
         [](const CommandArguments &args, CommandContext &) -> std::unique_ptr<CommandJob> {
             // --seconds is range-checked only when given, up to 365 days. 0 means listen until a
             // stop signal.
             const int seconds = args.isSet(QStringLiteral("seconds"))
                                     ? args.number(QStringLiteral("seconds"), 1, 365 * 24 * 3600)
                                     : 0;
             return std::make_unique<ListenJob>(seconds,
                                                args.isSet(QStringLiteral("timestamps")));
         }});
    return table;
}

QString usageOf(const CommandRow &row)
{
    // Trimmed so that a row without syntax shows the name alone, such as "comform".
    return QStringLiteral("%1 %2").arg(row.name, row.syntax).trimmed();
}

} // namespace

int checkedNumber(const QString &argument, const QString &text, int minimum, int maximum)
{
    int value = 0;
    try {
        // toInt's own error is replaced by one naming the argument. The range is inclusive: CH 9
        // gives "CH: '9' is out of range (1-8)".
        value = toInt(text);
    } catch (const AppError &) {
        throw AppError(QStringLiteral("%1: '%2' is not an integer").arg(argument, quoted(text)));
    }
    if (value < minimum || value > maximum)
        throw AppError(QStringLiteral("%1: %2 is out of range (%3-%4)")
                           .arg(argument, quoted(text))
                           .arg(minimum)
                           .arg(maximum));
    return value;
}

const QVector<CommandRow> &commandTable()
{
    // Built once, on first use. Rows never move afterwards, so pointers from findCommand() stay
    // valid for the program's life.
    static const QVector<CommandRow> table = buildTable();
    return table;
}

const CommandRow *findCommand(const QString &name)
{
    for (const CommandRow &row : commandTable()) {
        // The match is exact and case-sensitive: "Level" is not a command.
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

CommandArguments::CommandArguments(const CommandRow &row, const QStringList &arguments)
    : m_row(row)
{
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        // Counted as positional: words after "--", words without a leading "-", a lone "-", and
        // words such as "-5" or "-.5". A negative number thus gets a range error rather than
        // "unknown option".
        if (optionsEnded || !word.startsWith(u'-') || word == QLatin1String("-") ||
            (word.size() > 1 && (word[1].isDigit() || word[1] == u'.'))) {
            m_arguments.append(word);
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QLatin1String("--help") || word == QLatin1String("-h") ||
            word == QLatin1String("--help-all")) {
            m_help = true;
            continue;
        }
        // "--model=KA" gives the name "model" and the value "KA". A single-dash word never
        // matches, because a candidate needs the "--" prefix, so it is an unknown option.
        const qsizetype equals = word.indexOf(u'=');
        const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
        const OptionRow *option = nullptr;
        for (const OptionRow &candidate : row.options) {
            if (word.startsWith(QLatin1String("--")) && candidate.name == name)
                option = &candidate;
        }
        if (!option)
            throw AppError(QStringLiteral("%1: unknown option '%2' (see %1 --help)")
                               .arg(row.name, quoted(word)));
        if (option->valueName.isEmpty()) {
            if (equals >= 0)
                throw AppError(
                    QStringLiteral("%1: --%2 takes no value").arg(row.name, option->name));
            // A flag is stored with an empty value, so its presence alone marks it set.
            m_values.insert(option->name, QString());
        } else if (equals >= 0) {
            m_values.insert(option->name, word.mid(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next word is taken as the value even when it starts with "-".
            m_values.insert(option->name, arguments.at(++i));
        } else {
            throw AppError(QStringLiteral("%1: --%2 needs a value (%3)")
                               .arg(row.name, option->name, option->valueName));
        }
    }
    // With help asked, the argument count is not checked, so "level --help" works without CH and
    // LEVEL.
    if (m_help)
        return;
    // Only positional words count against the row's bounds; options are not counted.
    if (m_arguments.size() < row.minArguments || m_arguments.size() > row.maxArguments)
        throw AppError(QStringLiteral("%1: expects %2").arg(row.name, usageOf(row)));
}

QString CommandArguments::value(const QString &option) const
{
    // An explicit value wins; otherwise the row's default; otherwise an empty string, which
    // number() rejects as not an integer.
    if (m_values.contains(option))
        return m_values.value(option);
    for (const OptionRow &candidate : m_row.options) {
        if (candidate.name == option)
            return candidate.defaultValue;
    }
    return {};
}

int CommandArguments::number(const QString &option, int minimum, int maximum) const
{
    return checkedNumber(QStringLiteral("--") + option, value(option), minimum, maximum);
}

QString CommandArguments::required(const QString &option) const
{
    // A required option must appear on the command line; no default can stand in for it.
    if (!isSet(option))
        throw AppError(QStringLiteral("%1: --%2 is missing (%3)")
                           .arg(m_row.name, option, usageOf(m_row)));
    return value(option);
}

QString commandHelp(const CommandRow &row)
{
    // A usage line and the description, then an options list that always starts with --help.
    QString text = QStringLiteral("Usage: kseries-cli [link options] %1\n%2\n")
                       .arg(usageOf(row), row.description);
    text += QStringLiteral("\nOptions:\n  -h, --help  Shows this help.\n");
    for (const OptionRow &option : row.options) {
        const QString left = option.valueName.isEmpty()
                                 ? QStringLiteral("--%1").arg(option.name)
                                 : QStringLiteral("--%1 %2").arg(option.name, option.valueName);
        text += QStringLiteral("  %1  %2\n").arg(left, option.help);
    }
    return text;
}

QString commandSummary()
{
    QString text;
    // Two lines per command: its usage, then its description indented below.
    for (const CommandRow &row : commandTable())
        text += QStringLiteral("  %1\n      %2\n").arg(usageOf(row), row.description);
    return text;
}

std::unique_ptr<CommandJob> prepareCommand(const QStringList &words, CommandContext &context,
                                           QString *help)
{
    // An empty word list gives an empty name, which no row matches, so it is reported as not a
    // command.
    const QString name = words.value(0);
    const CommandRow *row = findCommand(name);
    if (!row)
        throw AppError(QStringLiteral("'%1' is not a command (see --help)").arg(quoted(name)));
    const CommandArguments arguments(*row, words.mid(1));
    // The only case that returns nullptr, with the help written to *help; every other outcome is a
    // job or an AppError.
    if (arguments.helpAsked()) {
        *help = commandHelp(*row);
        return nullptr;
    }
    return row->check(arguments, context);
}
