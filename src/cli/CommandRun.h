#pragma once

#include "cli/CommandLine.h"

#include <QByteArray>

// Runs a search or a refresh to its end with the window's engines, prints its lines on
// standard output, and returns the exit status. Needs the application object.
int RunCommand(const CommandLine& line);

// Writes the bytes to standard output and flushes it: kDone, or kOutput with one line on
// standard error when any of it could not be written, so that a cut output never passes for
// a whole one.
int WriteOutput(const QByteArray& bytes);
