#pragma once

#include <QStringList>

// The program's command line: --help and --version are answered before any window, so they
// need no display. Qt's own options (-platform, -style ...) are left for QApplication.
struct CommandLine
{
    enum class Request
    {
        Run,
        Help,
        Version,
        Unexpected // an option or argument the program does not take
    };

    // `arguments` as argv gives them, the program's name first: Qt's options still among them.
    static CommandLine beforeApplication(const QStringList &arguments);
    // QCoreApplication::arguments(), once QApplication has taken its own options.
    static CommandLine afterApplication(const QStringList &arguments);

    static QString helpText(); // wants a QCoreApplication for the usage line
    static QString versionText();

    Request request = Request::Run;
    QString error; // what was unexpected
};
