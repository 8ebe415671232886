#include "phone/rx_sequence_server.h"

namespace Simulator {

namespace {

constexpr std::uint32_t kChannelListTunings = 0x60;

// In 1/64 of a dB or dBm, as the DSP measures.
constexpr int kStep = 64;
constexpr int kSnr = 20 * kStep;
constexpr int kRssi = -60 * kStep;
constexpr int kAmRssi = -70 * kStep;
constexpr int kAfcDac = -300;
constexpr int kAfcSlope = 1000;
constexpr int kPaTemperature = 512;
constexpr int kFeg = 100;
constexpr int kChannelFilter[] = {3, 7, 5, 9, 2, 6, 11};

void Append(Bytes& message, int number)
{
    AppendNumber(message, static_cast<std::uint16_t>(number), 2);
}

// Low, mid and high channel of each band.
Bytes ChannelList(std::uint8_t band)
{
    struct CChannels {
        std::uint8_t band;
        int channels[3];
    };
    constexpr CChannels kChannels[] = {
        {0, {975, 37, 124}}, {1, {512, 700, 885}}, {2, {512, 661, 810}}, {6, {128, 190, 251}}};
    Bytes message = {CRxSequenceServer::kMessageId, 0, 3};
    AppendNumber(message, 0, 12);
    for (const auto& entry : kChannels) {
        if (entry.band == band) {
            for (const int channel : entry.channels)
                Append(message, channel);
            return message;
        }
    }
    message[2] = 0;
    return message;
}

// The band filter offsets lie around zero, the AGC values rise with their index.
Bytes StandardResults(std::uint8_t band)
{
    Bytes message = {CRxSequenceServer::kMessageId};
    Append(message, 0); // no step failed
    Append(message, 0);
    Append(message, 12); // AM suppression I and Q
    Append(message, 7);
    Append(message, kAmRssi);
    Append(message, kSnr);
    Append(message, kRssi);
    for (int i = 0; i < 9; ++i)
        Append(message, (i - 4) * 8);
    message.push_back(1); // with an AFC result
    message.push_back(0);
    for (int i = 0; i < 15; ++i)
        Append(message, (10 + i) * kStep + band);
    for (const int word : {kAfcDac, kAfcSlope, kPaTemperature, kFeg, 0})
        Append(message, word);
    for (const int value : kChannelFilter)
        Append(message, value);
    for (const int level : {kRssi - kStep, kRssi - 2 * kStep, kStep / 2})
        Append(message, level);
    return message;
}

Bytes DxrResults(std::uint8_t band)
{
    Bytes message = {CRxSequenceServer::kMessageId, 0, 0};
    Append(message, 0);
    Append(message, kSnr);
    Append(message, kRssi);
    for (int i = 0; i < 9; ++i)
        Append(message, (i - 4) * 8);
    Append(message, 0);
    for (int i = 0; i < 26; ++i)
        Append(message, (10 + i) * kStep + band);
    for (const int word : {kAfcDac, 100, 101, 102, kAfcDac / 2, kPaTemperature / 8})
        Append(message, word * kStep);
    for (const int level : {kRssi - kStep, kRssi - 2 * kStep, kStep / 2})
        Append(message, level);
    return message;
}

} // namespace

Bytes CRxSequenceServer::Answer(const Bytes& request) const
{
    const std::uint8_t band = request.at(13);
    if ((NumberAt(request, 10, 2) & kChannelListTunings) != 0)
        return ReplyTo(request, ChannelList(band));
    return ReplyTo(request, m_layout == ERxLayout::Dxr ? DxrResults(band) : StandardResults(band));
}

} // namespace Simulator
