#pragma once
// Room for texts of many megabytes. On this kind of machine the first touch
// of each fresh 4 KiB page costs microseconds, more than copying it, so a
// large room asks the kernel for large pages where it can.

#include <cstddef>
#include <string>

namespace stankopis::core {

// Room in text for at least size bytes; it grows at least twofold, so that
// calls before each append stay linear.
void ReserveLarge(std::string& text, std::size_t size);

}  // namespace stankopis::core
