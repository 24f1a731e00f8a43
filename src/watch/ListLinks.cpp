#include "watch/ListLinks.h"
