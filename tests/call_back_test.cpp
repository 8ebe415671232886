// A host that calls back into the DLL from inside an exchange, as one does that answers the link by calling back or
// pumps messages meanwhile, set against the same calls without it.
#include "feature_gsmtxpowerleveltuning/values.h"
#include "support/watchdog.h"

#include <functional>

using namespace testing;
using namespace Simulator;

namespace {

constexpr HRESULT kInUseOnThisThread = 0x8400A00F;

// What a call returned, and the values that it handed out.
using Outcome = std::pair<HRESULT, ValueList>;
using Operation = std::function<Outcome(const ComPtr<IGsmRf>& root)>;

Operation ReadingRssi(LONG index)
{
    return [index](const ComPtr<IGsmRf>& root) {
        double dbm = 0;
        const HRESULT hr = Get(root, &IGsmRf::get_GsmRssi)->ReadRssi(index, &dbm);
        return Outcome{hr, {{index, dbm}}};
    };
}

// The GSM850 GMSK High-PA coefficients, in the memory's record 28.
Outcome ReadTxPower(const ComPtr<IGsmRf>& root)
{
    ComPtr<IDoubleValues> values;
    const HRESULT hr =
        Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxPowerLevelTuning)->Read(6, 0, 1, values.GetAddressOf());
    return {hr, Contents(values.Get())};
}

// The GSM850 IQ registers, in record 28 too.
Outcome ReadSelfTuning(const ComPtr<IGsmRf>& root)
{
    ComPtr<IDoubleValues> values;
    const HRESULT hr = Get(As<IGsmRf3>(root), &IGsmRf3::get_GsmTxIqSelfTuning)->Read(6, values.GetAddressOf());
    return {hr, Contents(values.Get())};
}

class CallBack : public WithRoot {
protected:
    // By stream, from the server on as Sent() has them.
    using Traffic = std::map<std::wstring, Lines>;

    CallBack() { m_host.Phone().Memory().SetRecord({1, 28}, Hex("30 D4 CF 2C 40 00 40 FD 0B 49 EE FF 01 02 03 04")); }

    // A root of its own, on the same phone.
    ComPtr<IGsmRf> Root()
    {
        const ComPtr<IGsmRf> root = NewRoot();
        EXPECT_HR(As<ISetSubsystemAccess>(root)->SetSubsystemAccess(m_host.Access()), S_OK);
        return root;
    }

    Traffic TakeTraffic()
    {
        Traffic traffic;
        for (const auto& frame : m_host.Connection().TakeSent()) {
            const std::span bytes = frame.bytes;
            traffic[frame.client].push_back(ToHex(bytes.subspan(3, 1)) + ": " + ToHex(bytes.subspan(9)));
        }
        return traffic;
    }
};

TEST_F(CallBack, FromInsideAnExchangeFailsAtOnceWhereItNeedsWhatThatUsesAndChangesNothing)
{
    const CWatchdog watchdog(std::chrono::seconds(30), "a call back from inside an exchange");
    const struct {
        const char* what;
        Operation outer;
        int exchange; // of the outer call, counted from 1, in which the host calls back
        Operation inner;
        HRESULT innerHr;
    } cases[] = {
        {"the same object, on its stream", ReadingRssi(1), 1, ReadingRssi(2), kInUseOnThisThread},
        {"the same object, while the memory's indexes are made", ReadTxPower, 1, ReadTxPower, kInUseOnThisThread},
        {"another feature that reads the memory", ReadTxPower, 3, ReadSelfTuning, kInUseOnThisThread},
        {"a feature that needs neither, on a stream of its own", ReadTxPower, 2, ReadingRssi(0), S_OK},
    };
    for (const auto& [what, outer, exchange, inner, innerHr] : cases) {
        SCOPED_TRACE(what);
        const ComPtr<IGsmRf> plainRoot = Root();
        const Outcome plain = outer(plainRoot);
        ASSERT_HR(plain.first, S_OK);
        ASSERT_THAT(plain.second, Not(IsEmpty()));
        Traffic traffic = TakeTraffic();
        const Outcome plainInner = inner(plainRoot);
        ASSERT_HR(plainInner.first, S_OK);
        const Traffic innerTraffic = TakeTraffic();
        if (innerHr == S_OK)
            traffic.insert(innerTraffic.begin(), innerTraffic.end());

        const ComPtr<IGsmRf> root = Root();
        Outcome called{};
        std::string description;
        for (int i = 1; i < exchange; ++i)
            Script({AsUsual()});
        Script({Meanwhile([&] {
            called = inner(root);
            description = TakeDescription();
        })});
        EXPECT_EQ(outer(root), plain);
        EXPECT_EQ(TakeTraffic(), traffic) << "all that was sent meanwhile";
        EXPECT_HR(called.first, innerHr);
        if (innerHr == S_OK) {
            EXPECT_EQ(called, plainInner);
        } else {
            EXPECT_EQ(description,
                      "Phone connection: An operation of the phone's connection is under way on this thread, "
                      "and a call from inside that operation cannot use the connection.");
        }

        EXPECT_EQ(inner(root), plainInner) << "the next call";
        EXPECT_EQ(TakeTraffic(), innerTraffic);
    }
}

} // namespace
