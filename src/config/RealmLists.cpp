#include "config/RealmLists.h"
