/*
 * Checks the GSM receive tuning of four chip variants from the request to the stored record. Use
 * selects the chip and the matching simulated phone, ParametersFor makes a set, Tune stops the
 * radio, sends the request and decodes the reply into identified values, and Write puts those
 * values into the phone's memory records. The sequence carries state between calls: the band of
 * the last set made, the measured AFC, cached channel lists and the stream's time-out. Many tests
 * therefore depend on the order of their calls, and on emptying the sent frames and logs before
 * the part they check.
 */
#include "feature_gsmtxpowerleveltuning/values.h"
#include "support/dll.h"

#include <winternl.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>
#include <string_view>
#include <utility>

using namespace testing;
using namespace Simulator;

namespace {

constexpr const char* kStop = "F1: 0F";
// The default settings for GSM900, from the message id on.
constexpr const char* kDefaultRequest =
    "F1: 23 00 80 00 00 00 25 00 25 00 00 00 00 00 00 00 25 E9 80 00 00 01 00 00 14 "
    "00 25 F1 00 01 00 00 40 00 14 00 3C 00 14 00 25 00 3C 01 00 00 14 00 00 00 "
    "7C 03 CF";

// One chip variant and what identifies it. Copies are compared by the address of their code, as in
// chip.code == kGeneric.code, which works because every copy keeps the pointer of the same
// constant; a code built elsewhere would not match.
struct CChip {
    const wchar_t* code;
    ERxLayout layout;
    const wchar_t* className;
};

const CChip kGeneric{L"04", ERxLayout::Standard, L"class CGsmRxSequence"};
const CChip kMorab{L"05", ERxLayout::Standard, L"class CGsmMorabRxSequence"};
const CChip kDxr{L"06", ERxLayout::Dxr, L"class CGsmDxrRxSequence"};
const CChip kTarvo{L"07", ERxLayout::Standard, L"class CGsmTarvoRxSequence"};
const CChip kChips[] = {kGeneric, kMorab, kDxr, kTarvo};

// A reply of the generic chip's layout, from the message id on, whose words all differ: failed step and status,
// AM I and Q, AM RSSI, SNR, RSSI, nine band filter offsets, AFC done, fifteen AGC values, AFC DAC and slope, PA
// temperature, Feg, a spare word, seven channel filter values, RSSI 2 and 3, I minus Q.
const std::string kStandardReply =
    "23 00 00 00 00 03 80 00 0C FF A0 FF 80 F1 00 "
    "00 40 00 80 00 C0 FF C0 FF 60 FF 40 01 00 FE 00 00 20 01 00 "
    "0A 00 0A 40 0A 80 0A C0 0B 00 0B 40 0B 80 0B C0 0C 00 0C 40 0C 80 0C C0 0D 00 0D 40 "
    "FF 00 FE D4 03 E8 02 00 80 01 00 11 FF E0 00 07 00 05 00 09 00 02 00 06 00 0B "
    "F0 C0 F0 80 00 10";

// The Dxr engine's: a byte that is not read, failed step, status, SNR, RSSI, nine band filter offsets, a spare
// word, 26 AGC values, initial AFC, three AFC slopes, coarse AFC, PA temperature, RSSI 2 and 3, I minus Q.
const std::string kDxrReply = "23 5A 00 12 34 FF 80 F1 00 "
                              "00 40 00 80 00 C0 FF C0 FF 60 FF 40 01 00 FE 00 00 20 77 77 "
                              "0A 00 0A 40 0A 80 0A C0 0B 00 0B 40 0B 80 0B C0 0C 00 0C 40 0C 80 0C C0 0D 00 "
                              "0D 40 0D 80 0D C0 0E 00 0E 40 0E 80 0E C0 0F 00 0F 40 0F 80 0F C0 10 00 10 40 "
                              "ED 40 00 10 00 30 00 50 FF F0 08 00 F0 C0 F0 80 00 10";

// A fixed pattern, so that a byte that should not have changed shows.
Bytes Pattern(std::size_t length)
{
    return Bytes(length, 0xEE);
}

// Works on its own copy of the record and overwrites in place. The patch has to end within the
// record, since the copy does not make it longer.
Bytes Patched(Bytes record, std::size_t offset, const std::string& bytes)
{
    const Bytes patch = Hex(bytes);
    std::copy(patch.begin(), patch.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
    return record;
}

// "00 0A" as an error text shows it: "00,0a".
std::string AsDump(std::string bytes)
{
    for (char& c : bytes)
        c = c == ' ' ? ',' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return bytes;
}

// "id=value" for each value, in order.
std::string Describe(IDoubleValues* values)
{
    std::ostringstream text;
    LONG count = 0;
    values->get_Count(&count);
    // Items are counted from 1. The numbers are printed with the stream's default six significant
    // digits, so a frequency of 935.2677 MHz reads 9.35268e+08 and smaller differences do not
    // show.
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IDoubleValue> item;
        values->get_Item(i, item.GetAddressOf());
        LONG id = 0;
        double value = 0;
        item->get_Identifier(&id);
        item->get_Value(&value);
        text << (i > 1 ? " " : "") << id << '=' << value;
    }
    return text.str();
}

std::string NameOf(IDoubleValues* values, LONG index)
{
    ComPtr<IDoubleValue> item;
    BSTR name = nullptr;
    values->get_Item(index, item.GetAddressOf());
    item->get_Name(&name);
    return TakeText(name);
}

// A set of the host's own making, which a sequence cannot read.
class CForeignParameters final : public CForeign<IGsmRxSequenceParameters> {
    STDMETHODIMP EnableTuning(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP DisableTuning(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP put_Timeout(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Timeout(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_RxParameters(IGsmRxParameters**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SnrParameters(IGsmSnrParameters**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RssiParameters(IGsmRssiParameters**) override { return E_NOTIMPL; }
    STDMETHODIMP get_BandFilterParameters(IGsmBandFilterParameters**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RxCalibrationParameters(IGsmRxCalibrationParameters**) override { return E_NOTIMPL; }
};

// Values of the host's own making that cannot hand out their second item.
class CBrokenValues final : public CForeign<IDoubleValues> {
public:
    explicit CBrokenValues(IDoubleValues& real) : m_real(real) {}

private:
    STDMETHODIMP get_Count(LONG* count) override { return m_real.get_Count(count); }
    STDMETHODIMP get_Item(LONG index, IDoubleValue** item) override
    {
        return index == 2 ? DISP_E_BADINDEX : m_real.get_Item(index, item);
    }
    STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP Add(LONG, double) override { return E_NOTIMPL; }
    STDMETHODIMP GetValue(LONG identifier, double* value) override { return m_real.GetValue(identifier, value); }
    STDMETHODIMP Modify(LONG, double) override { return E_NOTIMPL; }
    STDMETHODIMP Remove(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP Clear() override { return E_NOTIMPL; }

    // Held by plain reference, without AddRef, so the real collection has to outlive this wrapper.
    IDoubleValues& m_real;
};

// Counts the loads of one DLL into the process, as the loader tells of them.
class CLoadCount {
public:
    explicit CLoadCount(std::wstring_view name) : m_name(name)
    {
        // The loader keeps this address as the context of its callback. The object must therefore
        // stay where it is until the destructor unregisters it.
        EXPECT_EQ(Ntdll<Register>("LdrRegisterDllNotification")(0, &Notice, this, &m_cookie), 0);
    }
    ~CLoadCount() { Ntdll<Unregister>("LdrUnregisterDllNotification")(m_cookie); }

    int Take() { return std::exchange(m_count, 0); }

private:
    // Laid out as the loader passes it, so the fields before baseName have to stay even though
    // nothing reads them.
    struct CNotice {
        ULONG flags;
        const UNICODE_STRING* fullName;
        const UNICODE_STRING* baseName;
        void* base;
        ULONG size;
    };
    using Callback = void(CALLBACK*)(ULONG reason, const CNotice* notice, void* context);
    using Register = LONG NTAPI(ULONG flags, Callback callback, void* context, void** cookie);
    using Unregister = LONG NTAPI(void* cookie);

    template <class Function>
    static Function* Ntdll(const char* name)
    {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll"), name)));
    }

    static void CALLBACK Notice(ULONG reason, const CNotice* notice, void* context)
    {
        constexpr ULONG kLoaded = 1;
        auto& self = *static_cast<CLoadCount*>(context);
        // Length counts bytes and the buffer need not end in a null, so the view is built from
        // half the length; wchar_t has two bytes on Windows.
        const std::wstring_view name(notice->baseName->Buffer, notice->baseName->Length / sizeof(wchar_t));
        if (reason == kLoaded && CompareStringOrdinal(name.data(), static_cast<int>(name.size()), self.m_name.data(),
                                                      static_cast<int>(self.m_name.size()), TRUE) == CSTR_EQUAL)
            ++self.m_count;
    }

    // A view, so the text given to the constructor has to live as long as the counter; a string
    // literal does.
    std::wstring_view m_name;
    void* m_cookie = nullptr;
    int m_count = 0;
};

class RxSequence : public WithRoot {
protected:
    // Sets the host's chip code and the phone's reply layout together, before it asks the root.
    // The code decides which sequence class comes back, and the phone must answer in the layout
    // that this class decodes. Asking again for the same chip gives the same object, so its state
    // carries over into later calls.
    ComPtr<IGsmRxSequence3> Use(const CChip& chip)
    {
        m_host.Product().rfChip = chip.code;
        m_host.Phone().GsmDsp().RxSequence().SetLayout(chip.layout);
        ComPtr<IGsmRxSequence3> sequence;
        EXPECT_HR(As<IGsmRf3>(m_root)->get_GsmRxSequence(sequence.GetAddressOf()), S_OK);
        return sequence;
    }

    // Making a set does more than return it: the sequence remembers the band of the set it made
    // last and names the results of a run by it. Some tests call this and drop the result for that
    // effect alone.
    static ComPtr<IGsmRxSequenceParameters> ParametersFor(IGsmRxSequence* sequence, LONG band)
    {
        ComPtr<IGsmRxSequenceParameters> parameters;
        EXPECT_HR(sequence->CreateRxSequenceParameters(band, parameters.GetAddressOf()), S_OK);
        return parameters;
    }

    static HRESULT Tune(IGsmRxSequence* sequence, LONG band, ComPtr<IDoubleValues>& values)
    {
        return sequence->Tune(ParametersFor(sequence, band).Get(), values.ReleaseAndGetAddressOf());
    }

    void Store(std::uint32_t record, const Bytes& content) { m_host.Phone().Memory().SetRecord({1, record}, content); }
    Bytes Stored(std::uint32_t record) { return m_host.Phone().Memory().GetRecords()[{1, record}]; }
};

TEST_F(RxSequence, SendsTheDefaultRequestOfEachBandOnTheChipsOwnStream)
{
    for (const CChip& chip : kChips) {
        const auto sequence = Use(chip);
        ComPtr<IDoubleValues> values;
        EXPECT_HR(Tune(sequence.Get(), 0, values), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(kStop, kDefaultRequest));
        EXPECT_THAT(m_host.Connection().Clients(), Contains(chip.className));
    }

    // The generic chip's settings start from the AFC value that its last tuning measured.
    const auto sequence = Use(kGeneric);
    // FE D4 is -300, the AFC that the loop above measured with this same object; the first request
    // had 00 00 there. The two words before it hold the band's default channel: 02 BC is 700 for
    // band 1, the value that a new set for that band shows.
    const std::pair<LONG, const char*> kOtherBands[] = {
        {1, "00 80 00 01 02 BC 02 BC FE D4 00 00 00 00 02 BC E9 80 00 00 01 00 00 14 02 BC F1 00 01 00 00 40 00 14 "
            "00 3C 00 14 02 BC 00 3C 01 00 00 14 00 00 03 75 02 00"},
        {2, "00 80 00 02 02 95 02 95 FE D4 00 00 00 00 02 95 E9 80 00 00 01 00 00 14 02 95 F1 00 01 00 00 40 00 14 "
            "00 3C 00 14 02 95 00 3C 01 00 00 14 00 00 03 2A 02 00"},
        {6, "00 80 00 06 00 BE 00 BE FE D4 00 00 00 00 00 BE E9 80 00 00 01 00 00 14 00 BE F1 00 01 00 00 40 00 14 "
            "00 3C 00 14 00 BE 00 3C 01 00 00 14 00 00 00 FB 00 80"}};
    for (const auto& [band, fields] : kOtherBands) {
        ComPtr<IDoubleValues> values;
        EXPECT_HR(Tune(sequence.Get(), band, values), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(kStop, std::string("F1: 23 ") + fields));
    }
}

TEST_F(RxSequence, ReadsEachWordOfTheChipsLayout)
{
    const struct {
        CChip chip;
        LONG band;
        const std::string& reply;
        // One word can mean different numbers by chip. FF 80 is the SNR: without sign it is 65408
        // / 64 = 1022 on the generic chip, with sign -128 / 64 = -2 on Tarvo and Morab. AGC words
        // count in 64ths, so 0A 00 is 2560 / 64 = 40, while the generic chip's first AM word
        // counts in 256ths: 03 80 is 896 / 256 = 3.5.
        const char* values;
    } kCases[] = {
        {kGeneric, 0, kStandardReply,
         "200=3.5 201=-12 202=-1.5 1000=1022 1001=0.25 2000=-60 2001=-61 2002=-62 "
         "3100=1 3101=2 3102=3 3103=-1 3104=-2.5 3105=-3 3106=4 3107=-8 3108=0.5 "
         "4100=40 4101=41 4102=42 4103=43 4104=44 4105=45 4106=46 4107=47 4108=48 4109=49 4110=50 4111=51 4112=52 "
         "4113=53 4114=1020 4115=-300 4116=901 4117=32769 4118=512 4400=512 "
         "5100=65504 5101=7 5102=5 5103=9 5104=2 5105=6 5106=11"},
        {kTarvo, 1, kStandardReply,
         "1000=-2 2000=-60 3200=1 3201=2 3202=3 3203=-1 3204=-2.5 3205=-3 3206=4 3207=-8 3208=0.5 "
         "4200=40 4201=41 4202=42 4203=43 4204=44 4205=45 4206=46 4207=47 4208=48 4209=49 4210=50 4211=51 4212=52 "
         "4213=53 4214=-4 6001=-300 6000=1000 6002=512 6003=-32767 6004=17 4401=-32 2001=-61 2002=-62 1001=0.25"},
        {kMorab, 6, kStandardReply,
         "1000=-2 2000=-60 3000=1 3001=2 3002=3 3003=-1 3004=-2.5 3005=-3 3006=4 3007=-8 3008=0.5 "
         "4000=40 4001=41 4002=42 4003=43 4004=44 4005=45 4006=46 4007=47 4008=48 4009=49 4010=50 4011=51 4012=52 "
         "4013=53 4014=-4 6001=-300 6000=1000 6002=512 6003=-32767 6004=17 4401=-32 2001=-61 2002=-62 1001=0.25"},
        {kDxr, 1, kDxrReply,
         "5600=-2 5610=-60 5660=1 5661=2 5662=3 5663=-1 5664=-2.5 5665=-3 5666=4 5667=-8 5668=0.5 "
         "5500=40 5501=41 5502=42 5503=43 5504=44 5505=45 5506=46 5507=47 5508=48 5509=49 5510=50 5511=51 5512=52 "
         "5513=53 5514=54 5515=55 5516=56 5517=57 5518=58 5519=59 5520=60 5521=61 5522=62 5523=63 5524=64 5525=65 "
         "5700=-75 5702=0.25 5703=0.75 5704=1.25 5701=-0.25 5705=32 5611=-61 5612=-62 5601=0.25"},
    };
    for (const auto& [chip, band, reply, expected] : kCases) {
        const auto sequence = Use(chip);
        // The first reply is for the radio stop, the second for the tuning request. The script
        // must follow the order of the frames, or the stop would receive the prepared results.
        Script({AsUsual(), Answer(Hex(reply))});
        ComPtr<IDoubleValues> values;
        ASSERT_HR(Tune(sequence.Get(), band, values), S_OK);
        EXPECT_EQ(Describe(values.Get()), expected) << chip.className;
        Sent();
    }
}

TEST_F(RxSequence, NamesEachValueAfterItsDescription)
{
    const struct {
        CChip chip;
        const std::string& reply;
        // The position within the collection, from 1. For the generic chip's GSM900 values,
        // position 9 is identifier 3100, the first band filter offset, which is described as
        // offset 1; Dxr's first AGC value at position 12 is described as value 0.
        LONG index;
        const char* name;
    } kCases[] = {
        {kGeneric, kStandardReply, 1, "The AM suppression I register value for GSM900."},
        {kGeneric, kStandardReply, 9, "Band filter tuning offset 1 for GSM900. Unit of measure: [dBm]."},
        {kGeneric, kStandardReply, 44, "Channel filter calibration value 7 for GSM900."},
        {kTarvo, kStandardReply, 27, "No valid description available"},
        {kTarvo, kStandardReply, 32, "No valid description available"},
        {kMorab, kStandardReply, 1, "SNR level. Unit of measure: [dBm]."},
        {kDxr, kDxrReply, 38, "Initial AFC value for GSM Rx common"},
        {kDxr, kDxrReply, 42, "Coarce AFC for GSM Rx common"},
        {kDxr, kDxrReply, 12, "AGC value 0 for GSM900. Unit of measure: [dB]."},
    };
    for (const auto& [chip, reply, index, name] : kCases) {
        const auto sequence = Use(chip);
        Script({AsUsual(), Answer(Hex(reply))});
        ComPtr<IDoubleValues> values;
        ASSERT_HR(Tune(sequence.Get(), 0, values), S_OK);
        EXPECT_EQ(NameOf(values.Get(), index), name);
    }
}

TEST_F(RxSequence, ReportsAFailedStepWithBothFrames)
{
    const struct {
        const char* words; // failed step and status
        std::uint32_t hr;
        bool isByteStep; // fits the Dxr engine's one-byte step
    } kCases[] = {
        {"00 01 00 02", 0x8406021A, true},  {"00 02 FF FE", 0x84060205, true},  {"00 02 27 0F", 0x84060207, true},
        {"00 04 FF FC", 0x8406021F, true},  {"00 08 FF FD", 0x8406020C, true},  {"00 10 FF FF", 0x8406020E, true},
        {"00 20 12 34", 0x84060211, true},  {"00 04 00 00", 0x84060216, true},  {"00 40 FF FF", 0x84060216, true},
        {"08 00 FF FF", 0x8406021E, false}, {"02 00 FF FF", 0x84060216, false},
    };
    for (const CChip& chip : kChips) {
        const auto sequence = Use(chip);
        const auto parameters = ParametersFor(sequence.Get(), 0);
        // The generic chip's reply has all of its fields, whatever its step; the others' end after the status.
        const std::string fields = chip.code == kGeneric.code ? kStandardReply.substr(14) : "";
        for (const auto& [words, hr, isByteStep] : kCases) {
            // Dxr ignores the first of the four bytes and takes the second as the step. 08 00
            // would therefore read as step 0, which means success, so such rows cannot be used for
            // it. 00 04 gives step 4 in both layouts.
            if (chip.layout == ERxLayout::Dxr && !isByteStep)
                continue;
            // The fields begin with a space, because the cut at 14 falls just after the fifth
            // byte, so they join on to the words without a separator of their own.
            Script({AsUsual(), Answer(Hex("23 " + std::string(words) + fields))});
            ComPtr<IDoubleValues> values;
            EXPECT_HR(sequence->Tune(parameters.Get(), values.GetAddressOf()), hr) << words;
            EXPECT_EQ(values, nullptr);
            EXPECT_THAT(TakeDescription(),
                        MatchesRegex("GSM RF: .*server GSM DSP.*, request 00,00,10,f1,00,38,.*,03,cf, "
                                     "reply 00,10,00,f1,.*,23," +
                                     AsDump(words) + ".*"));
        }
        Sent();
    }
}

TEST_F(RxSequence, NamesTheServerOnlyForAFailedStep)
{
    // Counting starts before the first run, so a load during the calls below would show. The
    // successful runs must leave the count at 0, and the failed step after them raises it to 1.
    CLoadCount serverNames(L"kv_utility_lib.dll");
    for (const CChip& chip : kChips) {
        const auto sequence = Use(chip);
        ComPtr<IDoubleValues> values;
        EXPECT_HR(Tune(sequence.Get(), 0, values), S_OK);
        EXPECT_HR(sequence->StartTune(ParametersFor(sequence.Get(), 0).Get()), S_OK);
        EXPECT_HR(sequence->WaitForTuningResults(100, values.ReleaseAndGetAddressOf()), S_OK);
        Sent();
    }
    EXPECT_EQ(serverNames.Take(), 0);

    const auto sequence = Use(kDxr);
    Script({AsUsual(), Answer(Hex("23 00 04 FF FF"))});
    ComPtr<IDoubleValues> values;
    EXPECT_HR(Tune(sequence.Get(), 0, values), 0x84060208);
    EXPECT_EQ(serverNames.Take(), 1);
}

TEST_F(RxSequence, RefusesAReplyThatEndsEarly)
{
    for (const CChip& chip : kChips) {
        const auto sequence = Use(chip);
        const auto parameters = ParametersFor(sequence.Get(), 0);
        const std::string success = chip.layout == ERxLayout::Dxr ? kDxrReply : kStandardReply;
        // One reply stops inside the status word; the other is a whole reply without its last
        // byte, as three characters are a space and two digits. No values may come back even
        // though the earlier words were readable.
        std::vector<std::string> cut = {"23 00 04 FF", success.substr(0, success.size() - 3)};
        // The generic chip decodes its whole reply before it looks at the step.
        if (chip.code == kGeneric.code)
            cut.emplace_back("23 00 04 FF FF");
        for (const std::string& reply : cut) {
            Script({AsUsual(), Answer(Hex(reply))});
            ComPtr<IDoubleValues> values;
            EXPECT_HR(sequence->Tune(parameters.Get(), values.GetAddressOf()), 0x84030016) << reply;
            EXPECT_EQ(values, nullptr);
        }
    }

    // Nor is a frame that ends inside its header read past its end when it is waited for. The Tarvo chip waits for a
    // second frame first.
    const std::pair<CChip, std::uint32_t> kWaits[] = {{kGeneric, 0x8403000B}, {kDxr, 0x84030016}, {kTarvo, 0x84030016}};
    for (const auto& [chip, hr] : kWaits) {
        const auto sequence = Use(chip);
        // Each frame is three bytes long and so ends within its header. Two are scripted because
        // the Tarvo chip passes over the first and reads the second; the other chips fail on the
        // first.
        Script({AsUsual(), Frames({Hex("00 10 00"), Hex("00 10 00")})});
        EXPECT_HR(sequence->StartTune(ParametersFor(sequence.Get(), 0).Get()), S_OK);
        ComPtr<IDoubleValues> values;
        EXPECT_HR(sequence->WaitForTuningResults(100, values.GetAddressOf()), hr) << chip.className;
        EXPECT_EQ(values, nullptr);
        Sent();
    }
}

TEST_F(RxSequence, StoresEachChipsValuesAndNothingElse)
{
    // The phone's own answer for GSM900, as the generic chip stores it.
    const auto generic = Use(kGeneric);
    // The records are filled with EE before the run, so a byte that Write does not own must still
    // be EE afterwards. The generic chip replaces all 11 bytes of record 1 but only the first four
    // of the 10 in record 11.
    Store(0, Pattern(114));
    Store(1, Pattern(11));
    Store(11, Pattern(10));
    ComPtr<IDoubleValues> values;
    ASSERT_HR(Tune(generic.Get(), 0, values), S_OK);
    EXPECT_HR(generic->Write(values.Get()), S_OK);
    EXPECT_EQ(ToHex(Stored(1)), "0C 07 00 63 00 E7 00 A9 00 46 0B");
    // Three separate places change in record 0: one word at 0, nine band filter offsets from 30 to
    // 47, and AFC and slope at 110. FE D4 is the -300 just measured, at the place from which the
    // RF control reads its starting AFC.
    EXPECT_EQ(Stored(0), Patched(Patched(Patched(Pattern(114), 0, "02 80"), 30,
                                         "FF E1 FF E9 FF F1 FF F9 00 00 00 08 00 10 00 18 00 20"),
                                 110, "FE D4 03 85"));
    EXPECT_EQ(ToHex(Stored(11)), "02 00 02 00 EE EE EE EE EE EE");

    for (const CChip& chip : {kTarvo, kMorab}) {
        const auto sequence = Use(chip);
        Store(0, Pattern(120));
        ASSERT_HR(Tune(sequence.Get(), 0, values), S_OK);
        EXPECT_HR(sequence->Write(values.Get()), S_OK);
        // These chips keep 15 words at 0, which run right up to the offsets at 30, and five words
        // from 110 to the record's end at 120. The first two there stand the other way round: 03
        // E8 comes before the AFC FE D4, so the generic layout does not fit them.
        EXPECT_EQ(Stored(0), Patched(Patched(Patched(Pattern(120), 0,
                                                     "02 80 02 C0 03 00 03 40 03 80 03 C0 04 00 04 40 04 80 04 C0 "
                                                     "05 00 05 40 05 80 05 C0 06 00"),
                                             30, "FF E1 FF E9 FF F1 FF F9 00 00 00 08 00 10 00 18 00 20"),
                                     110, "03 E8 FE D4 02 00 00 64 00 00"))
            << chip.className;
    }

    const auto dxr = Use(kDxr);
    ASSERT_HR(Tune(dxr.Get(), 0, values), S_OK);
    Sent();
    m_host.SetAccessLevel(0); // refused before the host is asked
    EXPECT_HR(dxr->Write(values.Get()), 0x84060220);
    EXPECT_HR(dxr->WriteSigned(values.Get()), 0x84060220);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RxSequence, WritesNothingWhenAValueCannotBeStored)
{
    const auto sequence = Use(kGeneric);
    ComPtr<IDoubleValues> values;
    ASSERT_HR(Tune(sequence.Get(), 0, values), S_OK);
    // Tunes afresh for each case so that one spoiled value is the sole fault, then drops the
    // frames of that run. What is sent afterwards comes from Write, and no memory frame, which
    // begins with 23:, may be among it.
    const auto refused = [&](const std::function<void(IDoubleValues&)>& spoil, HRESULT hr) {
        ComPtr<IDoubleValues> copy;
        ASSERT_HR(Tune(sequence.Get(), 0, copy), S_OK);
        spoil(*copy.Get());
        Sent();
        EXPECT_HR(sequence->Write(copy.Get()), hr);
        EXPECT_THAT(Sent(), Each(Not(StartsWith("23:"))));
    };
    // A collection without any of 5100 to 5106 can be stored, as RoundsOffsetsAsAsked shows with
    // three offsets alone. One that lacks just 5103 of that group is refused, and the error text
    // names the missing identifier.
    refused([](IDoubleValues& v) { v.Remove(5103); }, 0x8406021D);
    EXPECT_THAT(TakeDescription(), HasSubstr("5103"));
    refused([](IDoubleValues& v) { v.Modify(3100, std::nan("")); }, E_INVALIDARG);
    refused([](IDoubleValues& v) { v.Modify(4115, INFINITY); }, E_INVALIDARG);
    refused([](IDoubleValues& v) { v.Modify(200, 3.5); }, 0x84060006);

    // What the host's own collection fails to deliver ends the write.
    CBrokenValues broken(*values.Get());
    EXPECT_HR(sequence->Write(&broken), DISP_E_BADINDEX);
    EXPECT_THAT(Sent(), Each(Not(StartsWith("23:"))));

    // A value that cannot be read is reported only after those before it: each skipped one is logged, and one that
    // cannot be stored is refused in its place. The last value of each case fails to deliver itself.
    SwitchLogOn();
    // In the last row 1000 and 2000 have no place in the memory and are skipped, which logs twice;
    // then 3101 fails to deliver and its own code comes back. In the first row the NaN at 3100 is
    // refused before the failure at 3101 is reported.
    const std::tuple<std::initializer_list<std::pair<LONG, double>>, HRESULT, std::size_t> readsBeforeTheFailure[] = {
        {{{3100, NAN}, {3101, 2.0}}, E_INVALIDARG, 0},
        {{{1000, 1.0}, {3100, NAN}, {3101, 2.0}}, E_INVALIDARG, 1},
        {{{1000, 1.0}, {2000, -60.0}, {3101, 2.0}}, RPC_E_DISCONNECTED, 2},
    };
    for (const auto& [given, code, skipped] : readsBeforeTheFailure) {
        CHostValues host(given);
        // Items count from 1, so the size of the list is the number of its last item.
        host.FailValueRead(static_cast<LONG>(given.size()), RPC_E_DISCONNECTED);
        EXPECT_HR(sequence->Write(&host), code);
        EXPECT_THAT(ObjectLog(), Contains("3 Identifier [] skipped").Times(skipped));
        EXPECT_THAT(Sent(), Each(Not(StartsWith("23:"))));
    }

    // A value of another band has no place in this band's collection.
    ComPtr<IDoubleValues> other;
    EXPECT_HR(sequence->CreateTuningValues(1, other.GetAddressOf()), S_OK);
    other->Add(3200, 1.0);
    // Makes 0 the band that Write goes by. The collection was made for band 1, so its 3200 is
    // refused with the code that Add gives for an identifier that does not belong.
    ParametersFor(sequence.Get(), 0);
    EXPECT_HR(sequence->Write(other.Get()), 0x840E0C02);
    EXPECT_HR(sequence->Write(nullptr), 0x84060200);
}

TEST_F(RxSequence, RoundsOffsetsAsAsked)
{
    const auto sequence = Use(kGeneric);
    Store(0, Pattern(114));
    ComPtr<IDoubleValues> values;
    ASSERT_HR(sequence->CreateTuningValues(0, values.GetAddressOf()), S_OK);
    values->Add(3100, -1.0);
    values->Add(3101, 2.0);
    values->Add(3102, -0.0078125);
    EXPECT_HR(sequence->Write(values.Get()), S_OK);
    // The text starts at 90 because the 30 bytes before the offsets take three characters each.
    // Offsets are stored in 64ths. The results of Write match adding a half and cutting off the
    // fraction: -1.0 gives -64 + 0.5 = -63.5, cut to -63 or FF C1, and -0.0078125 gives -0.5 + 0.5
    // = 0. WriteSigned gives -64 or FF C0, and takes -0.5 away from zero to -1 or FF FF. Both
    // store 2.0 as 128 or 00 80.
    EXPECT_EQ(ToHex(Stored(0)).substr(90, 17), "FF C1 00 80 00 00");
    EXPECT_HR(sequence->WriteSigned(values.Get()), S_OK);
    EXPECT_EQ(ToHex(Stored(0)).substr(90, 17), "FF C0 00 80 FF FF");

    EXPECT_HR(sequence->CreateTuningValues(3, values.ReleaseAndGetAddressOf()), 0x8406021B);
    EXPECT_HR(sequence->CreateTuningValues(2, values.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_HR(values->Add(3250, 1), S_OK);
    EXPECT_HR(values->Add(4300, 1), S_OK);
    EXPECT_HR(values->Add(4301, 1), 0x840E0C02);
    for (const CChip& chip : {kTarvo, kMorab, kDxr}) {
        EXPECT_HR(Use(chip)->CreateTuningValues(0, values.ReleaseAndGetAddressOf()), 0x84060220);
        // These chips do not offer the call and say so before the pointer is checked, so null gets
        // the same code as a real collection.
        EXPECT_HR(Use(chip)->WriteSigned(nullptr), 0x84060220);
    }
}

} // namespace

namespace {

TEST_F(RxSequence, FillsANewSetWithTheBandsDefaults)
{
    const auto sequence = Use(kGeneric);
    const auto set = ParametersFor(sequence.Get(), 0);
    const auto rx = Get(set, &IGsmRxSequenceParameters::get_RxParameters);
    const auto rssi = Get(set, &IGsmRxSequenceParameters::get_RssiParameters);
    const auto snr = Get(set, &IGsmRxSequenceParameters::get_SnrParameters);
    const auto bandFilter = Get(set, &IGsmRxSequenceParameters::get_BandFilterParameters);
    const auto calibration = Get(set, &IGsmRxSequenceParameters::get_RxCalibrationParameters);
    EXPECT_EQ(Get(set, &IGsmRxSequenceParameters::get_Timeout), 15000);
    EXPECT_EQ(Get(rssi, &IGsmRssiParameters::get_Channel2), 124);
    EXPECT_EQ(Get(rssi, &IGsmRssiParameters::get_Channel3), 975);
    EXPECT_EQ(Get(bandFilter, &IGsmBandFilterParameters::get_Channel), -1);
    EXPECT_EQ(Get(calibration, &IGsmRxCalibrationParameters::get_Accuracy), -1.0);
    EXPECT_EQ(Get(calibration, &IGsmRxCalibrationParameters::get_DoAfc), VARIANT_FALSE);

    // The RSSI group uses the default AGC, so it has no value of its own; the SNR group always has one.
    LONG agc = 77;
    // The getter fails while the default AGC is in use and must leave the caller's 77 alone.
    // Setting the selection to 0 gives the group a value of its own, which starts at 0.
    EXPECT_HR(rssi->get_AgcSelectionValue(&agc), 0x84060217);
    EXPECT_EQ(agc, 77);
    EXPECT_EQ(Get(snr, &IGsmSnrParameters::get_AgcSelectionValue), 0);
    rssi->put_AgcSelection(0);
    EXPECT_EQ(Get(rssi, &IGsmRssiParameters::get_AgcSelectionValue), 0);

    // A new band resets every group.
    snr->put_Level(-1.0);
    // Level was set to -1.0 just before, so the -90.0 that follows shows that the band setter of
    // the Rx group reaches the other groups too and discards what the caller had set there. A
    // caller must set the band first.
    EXPECT_HR(rx->put_Band(1), S_OK);
    EXPECT_EQ(Get(snr, &IGsmSnrParameters::get_Level), -90.0);
    EXPECT_EQ(Get(rx, &IGsmRxParameters::get_Channel), 700);
    EXPECT_EQ(Get(rssi, &IGsmRssiParameters::get_Channel2), 885);
    EXPECT_EQ(Get(rssi, &IGsmRssiParameters::get_Channel3), 512);
    EXPECT_HR(rx->put_Band(3), S_OK);
    EXPECT_EQ(Get(snr, &IGsmSnrParameters::get_Channel), 0);

    calibration->put_DoAfc(1);
    EXPECT_EQ(Get(calibration, &IGsmRxCalibrationParameters::get_DoAfc), VARIANT_TRUE);
    EXPECT_HR(snr->get_Level(nullptr), 0x84060200);
    EXPECT_HR(set->get_RxParameters(nullptr), 0x84060200);
}

TEST_F(RxSequence, SwitchesOnlyTheTuningsThatItHas)
{
    const auto sequence = Use(kGeneric);
    const auto set = ParametersFor(sequence.Get(), 0);
    // One flag at a time is allowed, so 3, which is two bits, and 0 are refused. 0x80 and 64 are
    // single bits but cannot be switched: 0x80 is in the default request of a run, and 64 is the
    // 00 40 of the channel list request.
    for (const LONG flag : {3, 0x80, 64, 0})
        EXPECT_HR(set->EnableTuning(flag), 0x84060218);
    EXPECT_HR(set->DisableTuning(0x80), 0x84060218);
    EXPECT_HR(set->EnableTuning(1024), S_OK);
    EXPECT_HR(set->EnableTuning(1), S_OK);
    EXPECT_HR(set->put_Timeout(0), 0x84060219);
    EXPECT_HR(set->put_Timeout(1), S_OK);

    ComPtr<IDoubleValues> values;
    EXPECT_HR(sequence->Tune(set.Get(), values.ReleaseAndGetAddressOf()), S_OK);
    const auto sent = m_host.Connection().TakeSent();
    ASSERT_EQ(sent.size(), 2U);
    // Nine bytes of header come before the message id. The flags are 04 81, which is 1024 + 128 +
    // 1: the two that were enabled plus the 0x80 that the caller cannot switch.
    EXPECT_EQ(ToHex(std::span(sent[1].bytes).subspan(9, 3)), "23 04 81");
    // The reply is waited for as long as the set says.
    EXPECT_EQ(sent[1].receiveTimeOut, 1U);
    EXPECT_HR(set->DisableTuning(1024), S_OK);
    EXPECT_HR(sequence->Tune(set.Get(), values.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(kStop, StartsWith("F1: 23 00 81 ")));
}

TEST_F(RxSequence, RefusesWhatItCannotSend)
{
    const auto sequence = Use(kGeneric);
    ComPtr<IDoubleValues> values;
    m_host.SetAccessLevel(2);
    // At level 2 null gives the access error, and at level 3 its own code, so access is checked
    // first. Nothing is sent in the first case, while the calls at level 3 have already stopped
    // the radio when they look at the set.
    EXPECT_HR(sequence->Tune(nullptr, values.ReleaseAndGetAddressOf()), E_ACCESSDENIED);
    EXPECT_HR(sequence->StartTune(nullptr), E_ACCESSDENIED);
    ComPtr<IDoubleValues> storable;
    ASSERT_HR(sequence->CreateTuningValues(0, storable.GetAddressOf()), S_OK);
    EXPECT_HR(sequence->Write(storable.Get()), E_ACCESSDENIED);
    EXPECT_HR(sequence->WriteSigned(storable.Get()), E_ACCESSDENIED);
    EXPECT_THAT(Sent(), IsEmpty());
    m_host.SetAccessLevel(3);

    EXPECT_HR(sequence->Tune(nullptr, values.ReleaseAndGetAddressOf()), 0x84060200);
    CForeignParameters foreign;
    EXPECT_HR(sequence->Tune(&foreign, values.ReleaseAndGetAddressOf()), 0x84060216);
    const auto set = ParametersFor(sequence.Get(), 0);
    Get(set, &IGsmRxSequenceParameters::get_SnrParameters)->put_AgcSelectionValue(-1);
    EXPECT_HR(sequence->Tune(set.Get(), values.ReleaseAndGetAddressOf()), 0x84030024);
    Get(set, &IGsmRxSequenceParameters::get_SnrParameters)->put_Level(std::nan(""));
    EXPECT_HR(sequence->Tune(set.Get(), values.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_THAT(Sent(), ElementsAre(kStop, kStop, kStop, kStop));

    const std::pair<ERefusal, std::uint32_t> kRefusals[] = {{ERefusal::NotIdentified, 0x84060221},
                                                            {ERefusal::NotReachable, 0x84060222},
                                                            {ERefusal::NotAuthenticated, 0x84060223}};
    for (const auto& [refusal, hr] : kRefusals) {
        Script({AsUsual(), Refusal(refusal)});
        EXPECT_HR(sequence->Tune(ParametersFor(sequence.Get(), 0).Get(), values.ReleaseAndGetAddressOf()), hr);
    }

    // The band of the set that the sequence made last decides, once the phone has run the sequence.
    Sent();
    ParametersFor(sequence.Get(), 5);
    const auto tarvoSet = ParametersFor(Use(kTarvo).Get(), 6);
    // The phone runs the request, but band 5 was the last one that this sequence made a set for,
    // and there are no identifiers for its results. The set's own band 6 does not matter: after a
    // set for band 0 the same call succeeds and names its first offset 3100, as for band 0.
    EXPECT_HR(sequence->Tune(tarvoSet.Get(), values.ReleaseAndGetAddressOf()), 0x8406021B);
    EXPECT_THAT(Sent(), ElementsAre(kStop, StartsWith("F1: 23 ")));
    ParametersFor(sequence.Get(), 0);
    EXPECT_HR(sequence->Tune(tarvoSet.Get(), values.ReleaseAndGetAddressOf()), S_OK);
    double offset = 0;
    EXPECT_HR(values->GetValue(3100, &offset), S_OK);
}

TEST_F(RxSequence, WaitsForTheResultsOfAStartedSequence)
{
    // Some chips' DSPs send a short frame ahead of the results.
    const auto ahead = [](const Bytes& request, CPhone& phone) {
        // Scripts two frames for one request: a short one with zero step and status, then the
        // phone's regular answer. Tarvo passes over the first and reads the second, giving 35
        // values; the generic and Dxr chips take the short one as the result and find that it ends
        // too early.
        return std::vector<Bytes>{ReplyTo(request, Hex("23 00 00 00 00 00 00 00 00 00 00")), phone.Answer(request)[0]};
    };
    for (const auto& [chip, values] : {std::pair{kTarvo, 35}, std::pair{kGeneric, -1}, std::pair{kDxr, -1}}) {
        const auto sequence = Use(chip);
        Script({AsUsual(), ahead});
        EXPECT_HR(sequence->StartTune(ParametersFor(sequence.Get(), 0).Get()), S_OK);
        ComPtr<IDoubleValues> results;
        const HRESULT hr = sequence->WaitForTuningResults(2000, results.GetAddressOf());
        if (values > 0) {
            ASSERT_HR(hr, S_OK);
            EXPECT_EQ(Get(results, &IDoubleValues::get_Count), values);
        } else {
            EXPECT_HR(hr, 0x84030016);
        }
        // The wait, not the start, sets the time-out.
        const auto sent = m_host.Connection().TakeSent();
        ASSERT_EQ(sent.size(), 2U);
        EXPECT_EQ(sent[0].receiveTimeOut, 5000U);
        EXPECT_EQ(sent[1].receiveTimeOut, 2000U);
    }
}

// The parameters are read ahead, but the request takes them in its own step, after the radio is stopped, and only
// where a call gets that far.
TEST_F(RxSequence, TakesTheParametersAfterTheRadioIsStoppedAndOnlyThere)
{
    const auto sequence = Use(kGeneric);
    const auto steps = [&] {
        Lines log = ObjectLog();
        // Keeps the records whose order matters, the stop's note and the traces of the step, and
        // drops everything else. Reading the log also empties it, so each check sees the calls
        // since the one before.
        std::erase_if(log, [](const std::string& line) {
            return line != "3 Rf has been stopped" && !line.ends_with("::AddRxSequenceParams");
        });
        return log;
    };
    const std::string step = "CGsmRxSequence::AddRxSequenceParams";
    SwitchLogOn();
    ComPtr<IDoubleValues> values;
    EXPECT_HR(sequence->Tune(ParametersFor(sequence.Get(), 0).Get(), values.GetAddressOf()), S_OK);
    EXPECT_THAT(steps(), ElementsAre("3 Rf has been stopped", "3 >" + step, "3 <" + step));
    EXPECT_HR(sequence->StartTune(ParametersFor(sequence.Get(), 0).Get()), S_OK);
    EXPECT_THAT(steps(), ElementsAre("3 Rf has been stopped", "3 >" + step, "3 <" + step));

    EXPECT_HR(sequence->Tune(ParametersFor(sequence.Get(), 0).Get(), nullptr), 0x84060200);
    // With no place for the values the call still stops the radio but never takes the parameters,
    // so the pointer check lies between the two steps. Without access neither of them happens.
    EXPECT_THAT(steps(), ElementsAre("3 Rf has been stopped"));
    m_host.SetAccessLevel(2);
    EXPECT_HR(sequence->Tune(ParametersFor(sequence.Get(), 0).Get(), values.ReleaseAndGetAddressOf()), E_ACCESSDENIED);
    EXPECT_HR(sequence->StartTune(ParametersFor(sequence.Get(), 0).Get()), E_ACCESSDENIED);
    EXPECT_THAT(steps(), IsEmpty());
    Sent();
}

TEST_F(RxSequence, LogsWhyAWaitForTheResultsFailed)
{
    const auto waitFailed = [](const std::string& unit) {
        // The record quotes a source position. Its line number is matched as digits, so moving
        // code within the unit does not break the check.
        return MatchesRegex(R"(3 Error description: feature_gsmrxsequence\\)" + unit + R"(\(\d+\) : Warning: )");
    };
    const struct {
        CChip chip;
        Reply reply;
        std::uint32_t hr;
        std::vector<Matcher<std::string>> records; // but traces and frames
    } kCases[] = {
        {kGeneric, Silence(), 0x84009004, {waitFailed("gsmrxsequence")}},
        {kGeneric,
         Answer(Hex(kStandardReply.substr(0, 50))),
         0x84030016,
         {StartsWith("1 84030016: The phone's reply ends too early"), waitFailed("gsmrxsequence")}},
        {kGeneric, Refusal(ERefusal::NotReachable), 0x84060222, {waitFailed("gsmrxsequence")}},
        // The DSP's report of a failed step is an answer, not a failed wait.
        {kGeneric, Answer(Hex("23 00 04 FF FF" + kStandardReply.substr(14))), 0x84060208, {StartsWith("1 84060208: ")}},
        {kDxr, Silence(), 0x84009004, {waitFailed("gsmdxrrxsequence")}},
        // The Dxr engine's wait only receives; its frame is read afterwards.
        {kDxr, Answer(Hex("23 00 00")), 0x84030016, {}},
        {kTarvo, Silence(), 0x84009004, {}},
    };
    SwitchLogOn();
    for (const auto& [chip, reply, hr, records] : kCases) {
        const auto sequence = Use(chip);
        Script({AsUsual(), reply});
        EXPECT_HR(sequence->StartTune(ParametersFor(sequence.Get(), 0).Get()), S_OK);
        ObjectLog();
        ComPtr<IDoubleValues> values;
        EXPECT_HR(sequence->WaitForTuningResults(100, values.GetAddressOf()), hr) << chip.className;
        Lines log = ObjectLog();
        std::erase_if(log, [](const std::string& line) {
            return line.starts_with("2 ") || line.starts_with("3 >") || line.starts_with("3 <");
        });
        EXPECT_THAT(log, ElementsAreArray(records)) << chip.className << ' ' << Code(hr);
        Sent();
    }
}

TEST_F(RxSequence, CachesTheChannelFrequenciesOfEachBand)
{
    const auto sequence = Use(kGeneric);
    // The reply lists three channels: 00 01, 00 7C or 124, and 03 CF or 975. In the GSM 900 plan
    // their downlink carriers are 935.2, 959.8 and 925.2 MHz; the expected frequencies lie about
    // 68 kHz above each.
    Script({Answer(Hex("23 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 7C 03 CF"))});
    ComPtr<IDoubleValues> first;
    EXPECT_HR(sequence->GetChannelFrequencies(0, first.GetAddressOf()), S_OK);
    EXPECT_EQ(Describe(first.Get()), "1=9.35268e+08 2=9.59868e+08 3=9.25268e+08");
    EXPECT_EQ(NameOf(first.Get(), 1), "Channel 1; used to set up the equipment for Band Filter Calibration");
    std::string request = "F1: 23 00 40 00 00";
    // The request is as long as that of a run, 5 + 48 = 53 bytes, but the fields after the flag 00
    // 40 and the band are all zero.
    for (int i = 0; i < 48; ++i)
        request += " 00";
    EXPECT_THAT(Sent(), ElementsAre(request));

    ComPtr<IDoubleValues> again;
    EXPECT_HR(sequence->GetChannelFrequencies(0, again.ReleaseAndGetAddressOf()), S_OK);
    // The second call hands out the very same collection without asking the phone, so callers
    // share one object. A notice with the third flag alone does not change that.
    EXPECT_EQ(again, first);
    m_host.AnnounceProduct(false, false, true);
    EXPECT_HR(sequence->GetChannelFrequencies(0, again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(again, first);
    EXPECT_THAT(Sent(), IsEmpty());

    // A notice in the middle of the exchange leaves nothing stale behind.
    Script({Meanwhile([&] { m_host.AnnounceProduct(false, true, false); })});
    // The notice comes while this answer is under way, so the answer is returned but not kept. The
    // second call has to ask again, which makes two requests.
    EXPECT_HR(sequence->GetChannelFrequencies(1, again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_HR(sequence->GetChannelFrequencies(1, again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_THAT(Sent(), SizeIs(2));

    // The collection keeps the first forty.
    std::string channels = "23 00 2D 00 00 00 00 00 00 00 00 00 00 00 00";
    for (int i = 0; i < 45; ++i)
        channels += " 00 01";
    Script({Answer(Hex(channels))});
    EXPECT_HR(sequence->GetChannelFrequencies(2, again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Get(again, &IDoubleValues::get_Count), 40);
    Sent();

    EXPECT_HR(Use(kTarvo)->GetChannelFrequencies(6, again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("F1: 23 00 20 00 06 ")));
    Script({Answer(Hex("23 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 01"))});
    EXPECT_HR(sequence->GetChannelFrequencies(4, again.ReleaseAndGetAddressOf()), 0x84060104);
}

TEST_F(RxSequence, HandsOutTheSameObjectOnBothGetters)
{
    const auto newest = Use(kDxr);
    ComPtr<IGsmRxSequence> first;
    EXPECT_HR(m_root->get_GsmRxSequence(first.GetAddressOf()), S_OK);
    // COM promises a stable address for IUnknown alone, so identity is compared through it and not
    // through the two different interface pointers.
    EXPECT_EQ(As<IUnknown>(first).Get(), As<IUnknown>(newest).Get());
    EXPECT_NE(As<IUnknown>(Use(kGeneric)).Get(), As<IUnknown>(newest).Get());
    EXPECT_EQ(As<IUnknown>(Use(kDxr)).Get(), As<IUnknown>(newest).Get());
}

// The time-out of a run stays on the sequence's own stream until a new connection gives it another; its values are
// stored on the root's.
TEST_F(RxSequence, KeepsTheTimeOutOfItsLastRunOnItsOwnStream)
{
    const auto sequence = Use(kGeneric);
    const auto set = ParametersFor(sequence.Get(), 0);
    ASSERT_HR(set->put_Timeout(1234), S_OK);
    ComPtr<IDoubleValues> values;
    ASSERT_HR(sequence->Tune(set.Get(), values.GetAddressOf()), S_OK);
    ComPtr<IDoubleValues> frequencies;
    ASSERT_HR(sequence->GetChannelFrequencies(0, frequencies.GetAddressOf()), S_OK);
    ASSERT_HR(sequence->Write(values.Get()), S_OK);

    std::vector<DWORD> own;
    std::vector<DWORD> root;
    for (const CSentFrame& frame : m_host.Connection().TakeSent())
        (frame.client == kGeneric.className ? own : root).push_back(frame.receiveTimeOut.value_or(0));
    EXPECT_THAT(own, ElementsAre(5000, 1234, 1234)) << "the RF stop, the run, the channel list";
    EXPECT_THAT(root, AllOf(Not(IsEmpty()), Each(5000)));

    m_host.Link().Reconnect();
    ASSERT_HR(sequence->GetChannelFrequencies(1, frequencies.ReleaseAndGetAddressOf()), S_OK);
    const auto renewed = m_host.Connection().TakeSent();
    ASSERT_EQ(renewed.size(), 1U);
    EXPECT_EQ(renewed[0].receiveTimeOut, 5000U);
}

// It goes on tuning without the root, but the root's permanent memory has gone with it.
TEST_F(RxSequence, TunesButStoresNothingOnceItsRootHasGone)
{
    const auto sequence = Use(kGeneric);
    m_root.Reset();
    ComPtr<IDoubleValues> values;
    ASSERT_HR(Tune(sequence.Get(), 0, values), S_OK);
    Sent();
    EXPECT_HR(sequence->Write(values.Get()), 0x84060004);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RxSequence, KeepsASetUsableAfterItsSequenceAndRoot)
{
    ComPtr<IGsmRxParameters> rx;
    {
        const auto set = ParametersFor(Use(kGeneric).Get(), 0);
        rx = Get(set, &IGsmRxSequenceParameters::get_RxParameters);
        m_root.Reset();
        EXPECT_HR(Get(set, &IGsmRxSequenceParameters::get_RxParameters)->put_Band(1), S_OK);
        EXPECT_EQ(Get(rx, &IGsmRxParameters::get_Channel), 700);
    }
    // The set is gone by now, and with it the reset of the groups. Band 2 would otherwise bring
    // its own channel, 02 95 or 661; the channel stays at 700.
    EXPECT_HR(rx->put_Band(2), S_OK);
    EXPECT_EQ(Get(rx, &IGsmRxParameters::get_Band), 2);
    EXPECT_EQ(Get(rx, &IGsmRxParameters::get_Channel), 700);
}

} // namespace

namespace {

constexpr const char* kIndexQuery = "EC: 0F 00 00 00 00 00 03";

TEST_F(RxSequence, FeedsTheMeasuredAfcBackOnlyOnTheGenericChip)
{
    ComPtr<IGsmRfControl> control;
    ASSERT_HR(m_root->get_GsmRfControl(control.GetAddressOf()), S_OK);
    for (const CChip& chip : {kTarvo, kDxr, kGeneric}) {
        ComPtr<IDoubleValues> values;
        ASSERT_HR(Tune(Use(chip).Get(), 0, values), S_OK);
    }
    EXPECT_EQ(Get(Get(control, &IGsmRfControl::CreateRxParameters), &IGsmRxParameters::get_Afc), -300);
    for (const CChip& chip : {kGeneric, kTarvo, kDxr}) {
        const auto rx = Get(ParametersFor(Use(chip).Get(), 1), &IGsmRxSequenceParameters::get_RxParameters);
        // The sets of Tarvo and Dxr start from 0 although both chips have been tuned and the
        // control knows -300, so the feedback belongs to the generic sequence and not to the root.
        EXPECT_EQ(Get(rx, &IGsmRxParameters::get_Afc), chip.code == kGeneric.code ? -300 : 0);
    }

    // The sequence keeps what it measured when another phone is announced.
    m_host.AnnounceProduct(true, true, true);
    // The RF control forgets its AFC after a notice with the third flag alone. The sequence holds
    // its own value, which survives even all three flags.
    const auto rx = Get(ParametersFor(Use(kGeneric).Get(), 1), &IGsmRxSequenceParameters::get_RxParameters);
    EXPECT_EQ(Get(rx, &IGsmRxParameters::get_Afc), -300);
}

TEST_F(RxSequence, RefreshesTheIndexesOnceAfterEachNewProduct)
{
    ComPtr<IDoubleValues> values;
    for (const CChip& chip : {kGeneric, kTarvo}) {
        const auto sequence = Use(chip);
        ASSERT_HR(Tune(sequence.Get(), 0, values), S_OK);
        Sent();
        EXPECT_HR(sequence->Write(values.Get()), S_OK);
        EXPECT_THAT(Sent(), Contains(kIndexQuery).Times(chip.code == kGeneric.code ? 1 : 0));
    }

    const auto sequence = Use(kGeneric);
    // Either of the last two flags makes the next Write ask again, and the second Write of the
    // pair does not repeat it. A notice with all flags false costs no query.
    for (const auto& [b, c, queries] : {std::tuple{false, false, 0}, {false, true, 1}, {true, false, 1}}) {
        m_host.AnnounceProduct(false, b, c);
        EXPECT_HR(sequence->Write(values.Get()), S_OK);
        EXPECT_HR(sequence->Write(values.Get()), S_OK);
        EXPECT_THAT(Sent(), Contains(kIndexQuery).Times(queries));
    }
}

TEST_F(RxSequence, LogsWhatItRefusesAndSkips)
{
    const auto sequence = Use(kTarvo);
    ComPtr<IDoubleValues> values;
    ASSERT_HR(Tune(sequence.Get(), 0, values), S_OK);
    SwitchLogOn();
    EXPECT_HR(values->Add(3000, 1.0), 0x840E0C02);
    // The skipped values do not turn the result into a failure. They are logged by their
    // description, and the identifiers without one share the same text, so the log does not tell
    // those apart.
    EXPECT_HR(sequence->Write(values.Get()), S_OK);
    EXPECT_THAT(JournalLog(),
                AllOf(Contains("3 >IsValidTarvo900TuningValue"),
                      Contains("3 Unable to add value : 3000. It is not a valid tuning ID in RX Sequence")));
    EXPECT_THAT(ObjectLog(), AllOf(Contains("3 >CGsmTarvoRxSequence::Write"),
                                   Contains("3 Identifier [SNR level. Unit of measure: [dBm].] skipped"),
                                   Contains("3 Identifier [No valid description available] skipped")));
}

} // namespace
