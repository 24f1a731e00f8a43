#include "watch/ListActions.h"
