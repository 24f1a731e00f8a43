#include "config/RealmDownload.h"
