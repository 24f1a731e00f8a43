#include "watch/WatchListFile.h"
