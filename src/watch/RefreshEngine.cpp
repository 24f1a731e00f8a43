#include "watch/RefreshEngine.h"
