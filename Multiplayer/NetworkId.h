// The id by which the wire names a networked element, and the value that names none.
#pragma once

#include <cstdint>

constexpr int32_t INVALID_NETWORK_ID = -1;
