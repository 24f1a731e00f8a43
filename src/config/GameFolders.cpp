#include "config/GameFolders.h"
