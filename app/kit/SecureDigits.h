#pragma once

#include <string>

namespace varsk {

// Uniform decimal digits from the system's cryptographic generator, for order numbers that
// nobody can guess.
std::string secureDigits(int count);

}  // namespace varsk
