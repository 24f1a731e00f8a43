#include "app/PanelScroll.h"
