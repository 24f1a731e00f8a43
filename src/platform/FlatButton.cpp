#include "platform/FlatButton.h"
