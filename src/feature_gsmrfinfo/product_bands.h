// The bands of a product for which the host has no list of its own.
#pragma once

#include <cstdint>
#include <vector>

// Appends the product's band codes, then their EDGE codes; nothing for a product that is not known.
void AddBandsFromProductCode(std::int32_t productCode, std::vector<std::int32_t>& codes);
