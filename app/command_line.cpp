/*
 * Walks the arguments once, gathering positional parameters and returning at the first help,
 * version or unknown option; the password slot and everything after "--" are never read as
 * options.
 */
#include "app/command_line.h"

namespace {

constexpr int kMaxParams = 8;
constexpr int kPasswordIndex = 4;

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // The count gathered so far decides the password slot: with four parameters already kept,
        // the next argument is the fifth, so "-x" there becomes a parameter.
        const bool option =
            !optionsEnded && argument.startsWith(QLatin1Char('-')) && line.params.size() != kPasswordIndex;
        if (!option) {
            // Parameters past the eighth are dropped silently, not refused.
            if (line.params.size() < kMaxParams)
                line.params << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        } else {
            line.action = CommandLine::Action::Refuse;
            line.refused = argument;
            return line;
        }
    }
    return line;
}
