#include "detail/PictureDownload.h"
