#pragma once

#include "cli/CommandLine.h"

// Downloads one character's detail as the detail window does and prints its report's texts
// in the window's reading order; returns the exit status.
int RunDetail(const CommandLine& line);
