#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class CliOutput;
class CommandJob;
class Session;
struct LinkOptions;

// What a command's check may use: the session it will send through, the links it was given.
struct CommandContext
{
    Session &session;
    const LinkOptions &links;
    CliOutput &output;
    bool dryRun = false;
    // The folder of the script being run: a relative file named in it is found there, so a
    // script and its page files travel together. Empty outside a script file.
    QString scriptDir = {};
};

// One option of a command: a flag when valueName is empty.
struct OptionRow
{
    QString name;
    QString valueName;
    QString help;
    QString defaultValue;
};

class CommandArguments;

// One command of kseries-cli: its name, how it is written, its options, and the check that
// reads its arguments in full and returns what it will send. The check sends nothing; a bad
// argument throws AppError naming it.
struct CommandRow
{
    QString name;
    QString syntax;
    QString description;
    QVector<OptionRow> options;
    int minArguments = 0;
    int maxArguments = 0;
    std::function<std::unique_ptr<CommandJob>(const CommandArguments &, CommandContext &)> check;
};

// The command table.
const QVector<CommandRow> &commandTable();
const CommandRow *findCommand(const QString &name);

// A command line's arguments read against its row. Options are "--name VALUE",
// "--name=VALUE" or flags, anywhere among the arguments; "--" ends them. Anything else is an
// argument, negative numbers included ("-1").
class CommandArguments
{
public:
    // `arguments` without the command's name. Throws AppError for an unknown option, a
    // missing value, or too few or too many arguments (unless help was asked).
    CommandArguments(const CommandRow &row, const QStringList &arguments);

    bool helpAsked() const { return m_help; }
    bool isSet(const QString &option) const { return m_values.contains(option); }
    // The option's value, or its default.
    QString value(const QString &option) const;
    // An option's value as a number in minimum..maximum.
    int number(const QString &option, int minimum, int maximum) const;
    // The option's value; AppError when it is not given.
    QString required(const QString &option) const;
    const QStringList &arguments() const { return m_arguments; }

private:
    const CommandRow &m_row;
    QMap<QString, QString> m_values;
    QStringList m_arguments;
    bool m_help = false;
};

// A command's --help text.
QString commandHelp(const CommandRow &row);
// One entry per command, for the program's --help.
QString commandSummary();

// A number typed on the command line, in minimum..maximum; AppError names the argument:
// "LEVEL: '1e9' is not an integer", "LEVEL: 300 is out of range (0-255)".
int checkedNumber(const QString &argument, const QString &text, int minimum, int maximum);

// Checks a command (name and arguments) whole. Returns the job, or nullptr with `help` set
// when --help was asked.
std::unique_ptr<CommandJob> prepareCommand(const QStringList &words, CommandContext &context,
                                           QString *help);
