#include "detail/CharacterDetail.h"
