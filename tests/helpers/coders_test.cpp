// The corners of the coders that no message of the three servers reaches.
#include "helpers/decoder.h"
#include "helpers/encoder.h"

#include "support/server_errors.h"

#include <gtest/gtest.h>

using namespace Oxv::ServerApi;

namespace {

// Behind a byte of some enclosing message, from which nothing may be counted.
std::string EncodeSubBlock(unsigned lengthWidth, void (*writeFields)(CEncoder&))
{
    Bytes bytes = {0xEE};
    const std::string error = ErrorOf([&] {
        CEncoder encoder("X", {1, 0}, ECoderMode::SubBlock, bytes);
        encoder.WriteId(8, 7);
        encoder.BeginSubBlockLength(lengthWidth);
        writeFields(encoder);
        encoder.Finish();
    });
    return error == "no error" ? ToHex(bytes) : error;
}

TEST(Encoder, ChecksEachFieldAndTheSizeOfASubBlock)
{
    const struct {
        unsigned lengthWidth;
        void (*writeFields)(CEncoder&);
        const char* expected;
    } cases[] = {
        {8, [](CEncoder& e) { e.WriteSigned(8, -128), e.WriteSigned(8, 127); }, "EE 07 04 80 7F"},
        {8, [](CEncoder& e) { e.WriteSigned(32, -2), e.AlignPad(32); }, "EE 07 08 FF FF FF FE 00 00"},
        {16, [](CEncoder& e) { e.WriteUnsigned(8, 255), e.AlignPad(32); }, "EE 07 00 04 FF"},
        {8, [](CEncoder& e) { e.WriteSigned(8, -129); }, R"(84030023 .\helpers\encoder(819): X, -129, 8)"},
        {8, [](CEncoder& e) { e.WriteFiller(32); }, R"(84030020 .\helpers\encoder(714): X, 6)"},
        {8, [](CEncoder& e) { e.WriteFiller(254 * 8); }, R"(84030021 .\helpers\encoder(720): X, 256)"},
        {16, [](CEncoder& e) { e.WriteFiller(65533 * 8); }, R"(84030021 .\helpers\encoder(729): X, 65536)"},
        {32, [](CEncoder&) {}, R"(8403001C .\helpers\encoder(508): X, 32-bit sub block IDs)"},
        {8,
         [](CEncoder& e) {
             e.Resolve({1, 16}, 0);
         },
         R"(8403001D .\helpers\encoder(563): X, 2, 2)"},
        {8,
         [](CEncoder& e) {
             e.Resolve({0, 16}, 65536);
         },
         R"(8403001E .\helpers\encoder(601): X, 16, 65536)"},
    };
    for (const auto& [lengthWidth, writeFields, expected] : cases)
        EXPECT_EQ(EncodeSubBlock(lengthWidth, writeFields), expected);
}

TEST(Decoder, ExtendsSignsAndStopsAtTheEnd)
{
    const Bytes data = Hex("FF FF 80 00 00 01 7F");
    CDecoder decoder("X", {1, 0}, ECoderMode::Inline, data);
    EXPECT_EQ(decoder.ReadSigned(8), -1);
    EXPECT_EQ(decoder.ReadUnsigned(8), 255U);
    EXPECT_EQ(decoder.ReadSigned(32), -2147483647);

    decoder.Align(32);
    decoder.SkipFiller(16);
    EXPECT_EQ(decoder.Finish(), 7U);
    EXPECT_EQ(ErrorOf([&] { decoder.ReadUnsigned(8); }), R"(84030016 .\helpers\decoder(1400): X)");
}

} // namespace
