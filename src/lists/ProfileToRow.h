#pragma once

#include "model/CharacterRow.h"
#include "service/ServiceRequest.h"
#include "settings/Settings.h"

#include <string_view>

// Fills a row from the web API's profile document for it. Talents and raid kills are taken only
// with ONLY_1_REALM on and keystone clears only with CHECK_KEYSTONE on, as the request asks for
// those groups only then: pass the settings as they are when the fill runs. The kills and
// clears it takes are marked read in the row. False, with the row as it was, when the answer is
// not JSON. The pacing takes the fill's pause.
bool FillRowFromProfile(std::string_view answer, CharacterRow& row, const Settings& settings,
                        const RequestPacing& pacing = SystemPacing());
