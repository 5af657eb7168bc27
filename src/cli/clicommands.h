#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Session;
class StopSignals;

// A command checked whole before its first frame: what it sends, or its help text.
struct PreparedCommand
{
    std::function<void()> run; // sends; link failures throw AppError
    QString help;              // set instead of run when --help was asked
};

// The commands of kseries-cli, one per family of the window's sends. prepare() parses and
// checks a command in full and sends nothing; a bad argument throws AppError naming it.
// Running it sends through the session's sender, with the frames and options of the
// window's controls (CommandSends, ParamRequests, PageDownload).
class CliCommands
{
public:
    CliCommands(Session &session, StopSignals &stop) : m_session(session), m_stop(stop) {}

    // `arguments`: the command's name, then its own options and arguments.
    PreparedCommand prepare(const QStringList &arguments);

private:
    Session &m_session;
    StopSignals &m_stop;
};
