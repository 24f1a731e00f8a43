#include "detail/DetailReport.h"
