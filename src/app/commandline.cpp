/*
 * Reads the command line with QCommandLineParser in two passes. The pass made before QApplication
 * exists acts only on -h/--help and -v/--version. The strict pass made afterwards reports any
 * other option or argument as Unexpected. Each call builds a fresh Parser, so no parser state
 * carries over from one pass to the next. Help and version are tested before any error.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the program's version and exit.")};

    Parser()
    {
        // One dash and a word is one option, as in Qt's own -platform and -reverse, never a
        // bundle of one-letter ones that might spell -h or -v.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(
            QStringLiteral("Test and set-up utility for K-Series LED controllers: drive their "
                           "channels over RS232 or UDP, edit and download pages, read and write "
                           "their network parameters and watch the traffic in MONITOR.\n"
                           "Qt's own options, such as -platform, are taken as well."));
        parser.addOptions({help, version});
    }

    // With strict off, errors are ignored: Qt's own options such as -platform are still among the
    // arguments and unknown to this parser. With strict on, an unknown option is reported before
    // any positional argument, and only the first positional argument is named.
    CommandLine requested(const QStringList &arguments, bool strict)
    {
        CommandLine result;
        const bool understood = parser.parse(arguments);
        if (parser.isSet(help))
            result.request = CommandLine::Request::Help;
        else if (parser.isSet(version))
            result.request = CommandLine::Request::Version;
        else if (strict && !understood)
            result = unexpected(parser.errorText());
        else if (strict && !parser.positionalArguments().isEmpty())
            result = unexpected(QStringLiteral("unexpected argument '%1'")
                                    .arg(parser.positionalArguments().constFirst()));
        return result;
    }

    // Builds the Unexpected result with the parser's or the caller's wording as its error text.
    static CommandLine unexpected(const QString &error)
    {
        CommandLine result;
        result.request = CommandLine::Request::Unexpected;
        result.error = error;
        return result;
    }
};

} // namespace

CommandLine CommandLine::beforeApplication(const QStringList &arguments)
{
    // An unknown option here is not an error, since QApplication has not yet taken its own.
    return Parser().requested(arguments, false);
}

CommandLine CommandLine::afterApplication(const QStringList &arguments)
{
    return Parser().requested(arguments, true);
}

QString CommandLine::helpText()
{
    // A throw-away Parser with the same options and description, so the help text matches what is
    // parsed.
    return Parser().parser.helpText();
}

QString CommandLine::versionText()
{
    return QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                         QCoreApplication::applicationVersion());
}
