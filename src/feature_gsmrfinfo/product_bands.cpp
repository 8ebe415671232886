#include "feature_gsmrfinfo/product_bands.h"

#include "kv_common/bands.h"

#include <algorithm>

namespace {

constexpr struct {
    std::initializer_list<std::int32_t> products;
    std::initializer_list<CBand> bands;
} kProductBands[] = {
    {{8}, {kGsm900}},
    {{12, 28}, {kGsm1900}},
    {{13, 15, 27}, {kGsm900, kGsm1800}},
    {{14}, {kGsm900, kGsm1900}},
    {{23, 30, 31, 37, 40}, {kGsm900, kGsm1800, kGsm1900}},
    {{24, 26}, {kGsm850, kGsm1900}},
    {{25, 32, 35}, {kGsm850, kGsm1800, kGsm1900}},
    {{29, 33, 34, 36, 38, 39, 41}, {kGsm850, kGsm900, kGsm1800, kGsm1900}},
};

} // namespace

void AddBandsFromProductCode(std::int32_t productCode, std::vector<std::int32_t>& codes)
{
    for (const auto& [products, bands] : kProductBands) {
        if (std::ranges::count(products, productCode) == 0)
            continue;
        std::ranges::transform(bands, std::back_inserter(codes), &CBand::code);
        std::ranges::transform(bands, std::back_inserter(codes), &CBand::edgeCode);
    }
}
