#include "phone/dxr_tx_adc.h"

#include <stdexcept>

namespace Simulator {

namespace {

constexpr std::uint8_t kReply = 195;
constexpr std::size_t kLastRequestByte = 25;
constexpr int kReadings = 32;

// The feedback rises along the sweep, from a higher start in the high PA mode.
Bytes Block(std::uint8_t paMode)
{
    Bytes block = {0, /* marker: */ 8, 0, 0, 0, /* marker: */ 38, 0, paMode};
    for (int i = 0; i < kReadings; ++i)
        block.push_back(static_cast<std::uint8_t>(12 + 10 * paMode + 7 * i));
    block.push_back(0);
    return block;
}

} // namespace

Bytes MeasureDxrTxAdc(const Bytes& request)
{
    if (request.size() <= kLastRequestByte)
        throw std::out_of_range("a Tx ADC measurement cut short"); // which the phone ignores
    Bytes message = {kReply, 0, /* status: */ 0, 0, /* blocks: */ 2};
    for (const std::uint8_t paMode : {std::uint8_t{0}, std::uint8_t{1}}) {
        const Bytes block = Block(paMode);
        message.insert(message.end(), block.begin(), block.end());
    }
    return ReplyTo(request, message);
}

} // namespace Simulator
