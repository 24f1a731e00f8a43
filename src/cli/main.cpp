/*
 * Parses the arguments and hands the result to RunCommand; a usage error or a help request ends
 * here, before any command runs.
 */
#include "cli/CommandLine.h"
#include "cli/CommandRun.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>

#include <cstdio>
#include <variant>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumenrook"));

    // The first argument is the program's own name, so it is dropped before parsing.
    const auto parsed = ParseCommandLine(QCoreApplication::arguments().mid(1));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "lumenrook-cli: %s (see lumenrook-cli --help)\n",
                     error->text.toUtf8().constData());
        return ExitStatus::kUsage;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.command == CommandLine::Command::Help) {
        return WriteOutput(HelpText(ProgramFolder()).toUtf8());
    }
    return RunCommand(line);
}
