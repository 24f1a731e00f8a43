/*
 * Turns a found page into a row and updates the shared counts.
 */
#include "search/FoundCounters.h"

#include "page/ProfilePage.h"

#include <chrono>
#include <thread>

bool ReadProfilePage(const QString& page, CharacterRow& row, FoundCounters& counters) {
    if (!ReadPageFields(page, row)) {
        return false;
    }
    row.keystoneClears = KeystoneClears{0, 0, 0, 0};
    // Needs the level that ReadPageFields has just stored.
    CountFound(counters, row);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}
