#pragma once
// How the scheduler's words become the spooler's numbers: PWG media names
// to paper ids (DMPAPER) and their usual names, media-source keywords to bin
// ids (DMBIN), and a queue's state with its reasons to status bits. Sizes and
// sources without a number of their own get ids from 256 up, in list order.

#include <cstdint>
#include <string>
#include <vector>

namespace print::detail {

constexpr int16_t kFirstUserId = 256;

// The paper id of the media at position index of a printer's list, and the
// name the paper list shows (the cups name when the size is not in the table).
int16_t paperIdOf(const std::string& pwgName, size_t index);
std::string paperNameOf(const std::string& pwgName, const std::string& fallback);

int16_t binIdOf(const std::string& keyword, size_t index);
// "tray-1" reads "Tray 1"; known keywords have their usual names.
std::string binNameOf(const std::string& keyword);

// ipp printer-state (3 idle, 4 processing, 5 stopped) and printer-state-reasons.
uint32_t statusBitsOf(int state, const std::vector<std::string>& reasons);

} // namespace print::detail
