#include "app/ReleaseNotice.h"
