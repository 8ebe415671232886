#include "kv_productinformation_clientimpl/product_information.h"

#include <string_view>

namespace {

constexpr std::pair<std::wstring_view, ERfChip> kChipCodes[] = {
    {L"05", ERfChip::MorabPlus},
    {L"06", ERfChip::Sorvel},
    {L"07", ERfChip::Tarvo},
};

} // namespace

ComPtr<IKvProduct> FindProduct(IKvSubsystemAccess* access)
{
    ComPtr<IKvProduct> product;
    if (const auto service = FindService<IKvProductInformation>(access))
        Receive(product, [&](auto out) { return service->GetProduct(out); });
    return product;
}

ERfChip ReadRfChip(IKvSubsystemAccess* access)
{
    const auto product = FindProduct(access);
    if (!product)
        return ERfChip::Pelka;
    _bstr_t text;
    if (FAILED(ReceiveText(text, [&](BSTR* out) { return product->GetProperty(KV_PROPERTY_RF_CHIP, out); })))
        return ERfChip::Pelka;

    for (const auto& [code, chip] : kChipCodes) {
        if (std::wstring_view(text, text.length()).starts_with(code))
            return chip;
    }
    return ERfChip::Pelka;
}
