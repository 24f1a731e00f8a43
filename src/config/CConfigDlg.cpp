#include "config/CConfigDlg.h"
