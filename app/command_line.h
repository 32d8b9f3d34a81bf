#pragma once

#include <QString>
#include <QStringList>

// What the program's command line asks for. The ERP passes up to eight positional parameters;
// anything else that starts with '-' is an option, and only --help (-h) and --version are
// known. The PASSWORD (fifth parameter) is always taken as given, since a password may start
// with '-'; after "--" every argument is a parameter.
struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };

    Action action = Action::Run;
    QStringList params; // at most eight
    QString refused;    // the unknown option, when refused
};

// The arguments without the program's name.
CommandLine ParseCommandLine(const QStringList& arguments);
