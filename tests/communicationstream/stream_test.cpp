// A stream, through the loaded communication library, against the simulated phone.
#include "communicationstream/stream.h"

#include "diagnostics/boundary.h"
#include "link/connection.h"
#include "support/recording_log.h"
#include "support/station.h"

#include <wkm_perm_kpl.h>

#include <gmock/gmock.h>

#include <functional>

using namespace testing;
using namespace Simulator;
using namespace Oxv::Communication;
using namespace Oxv::ServerApi::Perm;

namespace {

constexpr HRESULT kOk = 0x04000000;

class Stream : public Test {
protected:
    void SetUp() override
    {
        SetErrorInfo(0, nullptr);
        m_connection->Phone().Memory().SetRecord({1, 5}, Hex("11 22 33 44 55"));
    }

    void TearDown() override
    {
        m_stream.reset();
        ExpectNothingHeld();
        EXPECT_EQ(m_connection.Reset(), 0U);
    }

    void ExpectNothingHeld()
    {
        EXPECT_THAT(m_connection->Clients(), IsEmpty());
        EXPECT_EQ(m_connection->ObjectIdsInUse(), 0U);
        EXPECT_EQ(GetModuleHandleA("cmn_vtp.dll"), nullptr);
    }

    HRESULT Open()
    {
        return UnlockedCall(m_log, [&] {
            m_stream.emplace(m_connection.Get(), L"class CTest", 1024, m_log);
            return S_OK;
        });
    }

    HRESULT QuerySize()
    {
        CPmRecordSizeQueryReq request(1, 5);
        CPmRecordSizeQueryResp response;
        const HRESULT hr = m_stream->MsgIO(request, response);
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(response.GetSbPmSize(0).GetSize(), 5U);
        }
        return hr;
    }

    // The same question, asked by hand.
    CKplMessage SizeQuery()
    {
        CKplMessage request(m_log);
        request.SetData(Hex("00 00 10 23 00 00 00 00 00 0C 00 01 00 05 00 00"));
        return request;
    }

    // With "~" for the namespace.
    std::vector<std::string> TakeLog()
    {
        const std::string prefix = "Oxv::Communication::";
        auto lines = m_log.Take();
        for (std::string& line : lines) {
            if (const auto at = line.find(prefix); at != std::string::npos)
                line.replace(at, prefix.size(), "~");
        }
        return lines;
    }

    ComPtr<CConnection> m_connection = new CConnection;
    CRecordingLog m_log;
    std::optional<CStream> m_stream;
};

TEST_F(Stream, WritesAndReadsThePhonesMemory)
{
    ASSERT_HR(Open(), S_OK);
    EXPECT_THAT(m_connection->Clients(), ElementsAre(L"class CTest"));

    CPmRecordWriteReq write(1, 7);
    for (const std::uint32_t value : {0xAA, 0xBB, 0xCC})
        write.AddData(value);
    CPmRecordWriteResp written;
    EXPECT_HR(m_stream->MsgIO(write, written), kOk);
    EXPECT_EQ(ToHex(m_connection->Phone().Memory().GetRecords().at({1, 7})), "AA BB CC");

    const auto read = [&](CPmRecordReadReq request) {
        CPmRecordReadResp response;
        EXPECT_HR(m_stream->MsgIO(request, response), kOk);
        return response;
    };
    EXPECT_EQ(read(CPmRecordReadReq(1, 7, 1, 2)).GetSbPmData(0).GetData(1), 0xCCU);

    const auto sent = m_connection->TakeSent();
    ASSERT_THAT(sent, SizeIs(2));
    EXPECT_EQ(ToHex(sent[0].bytes), "00 00 10 23 00 11 00 40 01 02 00 01 00 07 00 00 00 00 00 03 AA BB CC");
    EXPECT_EQ(ToHex(sent[1].bytes), "00 00 10 23 00 12 00 40 02 04 00 01 00 07 00 00 00 00 00 01 00 00 00 02");

    EXPECT_EQ(read(CPmRecordReadReq(1, 7, 1, 3)).GetStatus(), 10U);
    EXPECT_EQ(read(CPmRecordReadReq(1, 8, 0, 1)).GetStatus(), 17U);
    m_connection->Script(MemoryStatus(19));
    EXPECT_EQ(read(CPmRecordReadReq(1, 7, 0, 1)).GetStatus(), 19U);
}

TEST_F(Stream, SendsEachRequestAloneThoughItKeepsOneBufferForThem)
{
    ASSERT_HR(Open(), S_OK);
    CPmRecordWriteReq write(1, 7);
    for (std::uint32_t value = 0; value < 40; ++value)
        write.AddData(value);
    CPmRecordWriteResp written;
    ASSERT_HR(m_stream->MsgIO(write, written), kOk);
    ASSERT_HR(QuerySize(), kOk);

    const auto sent = m_connection->TakeSent();
    ASSERT_THAT(sent, SizeIs(2));
    EXPECT_EQ(sent[0].bytes.size(), 60U);
    EXPECT_EQ(ToHex(sent[1].bytes), "00 00 10 23 00 0A 00 40 02 0C 00 01 00 05 00 00");
}

TEST_F(Stream, GivesEachFaultItsCodeAndThenWorksAgain)
{
    const auto cut = [](Bytes& frame) {
        frame.resize(11);
        frame[5] = 5;
    };
    const struct {
        Reply reply;
        std::uint32_t code;
        const char* description;
    } cases[] = {
        {Silence(), 0x84009004, "{none}"},
        {Altered([](Bytes& frame) { ++frame[8]; }), 0x8400A00C, "Phone connection: The phone's reply does not belong"},
        {Altered([](Bytes& frame) { frame[3] = 0xF1; }), 0x8403000C, "The reply comes from another server"},
        {Refusal(ERefusal::NotIdentified), 0x8403002C, "The phone's software does not know the request (resource 35, "},
        {Refusal(ERefusal::NotReachable), 0x8403002D, "The phone could not deliver the request to its server"},
        {Refusal(ERefusal::NotAuthenticated), 0x8403002E, "The phone refused the request"},
        {Altered([](Bytes& frame) { frame.pop_back(); }), 0x8403000D,
         "The phone's reply is not as long as it says (Oxv::ServerApi::Perm::CPmRecordSizeQueryResp::SetData(), "
         "13 bytes after the header, 14 declared)."},
        {Altered(cut), 0x84030016, "The phone's reply ends too early"},
        {Altered([&](Bytes& frame) { cut(frame), ++frame[8]; }), 0x84030016, "The phone's reply ends too early"},
        {Frames({Bytes()}), 0x8403000B, "The phone's reply is shorter than its header"},
        {Altered([](Bytes& frame) { frame.resize(1025); }), 0x8400A00E, "Phone connection: The communication library"},
    };
    ASSERT_HR(Open(), S_OK);
    for (const auto& [reply, code, description] : cases) {
        SCOPED_TRACE(description);
        m_connection->Script(reply);
        EXPECT_HR(QuerySize(), code);
        EXPECT_THAT(TakeDescription(), StartsWith(description));
        EXPECT_HR(QuerySize(), kOk);
    }

    for (const auto call : {CConnection::ECall::Clear, CConnection::ECall::Send}) {
        m_connection->FailNext(call, E_ABORT);
        EXPECT_HR(QuerySize(), E_ABORT);
        EXPECT_HR(QuerySize(), kOk);
    }
}

TEST_F(Stream, StampsAHandMadeRequestAndComparesTheReply)
{
    ASSERT_HR(Open(), S_OK);
    CKplMessage request = SizeQuery();
    CKplMessage reply(m_log);

    EXPECT_HR(m_stream->MsgIO(request, reply, 13), kOk);
    EXPECT_EQ(ToHex(request.GetRawData()), "00 00 10 23 00 0A 00 40 01 0C 00 01 00 05 00 00");
    EXPECT_EQ(ToHex(reply.GetReceived()), "00 10 00 23 00 0E 40 00 01 0D 00 01 06 08 00 00 00 00 00 05");

    EXPECT_HR(m_stream->MsgIO(request, reply, 14), 0x8400A00C);
    m_connection->Script(Answer(Hex("63")));
    EXPECT_HR(m_stream->MsgIO(request, reply), kOk) << "the message id is compared only when asked for";

    const Reply foreign = Altered([](Bytes& frame) { frame[3] = 0xF1; });
    m_connection->Script(foreign);
    EXPECT_HR(m_stream->MsgIO(request, reply), 0x8400A00C);
    EXPECT_EQ(GetResourceName(reply.GetReceived()), "GSM DSP test server");

    CMessage unchecked(EMessageType::Unchecked, m_log);
    m_connection->Script(foreign);
    EXPECT_HR(m_stream->MsgIO(request, unchecked), kOk);
}

// As a host's link may, that calls back while it sends. Each call from inside fails at once and leaves the exchange,
// the buffers and the settings as they were.
TEST_F(Stream, RefusesEveryOperationFromInsideOneOfItsOwn)
{
    ASSERT_HR(Open(), S_OK);
    CKplMessage request = SizeQuery();
    CKplMessage reply(m_log);
    DWORD timeOut = 0;
    const std::function<HRESULT()> calls[] = {
        [&] { return QuerySize(); },
        [&] { return m_stream->MsgIO(request, reply, 13); },
        [&] { return m_stream->ClearBuffer(); },
        [&] { return m_stream->Send(request); },
        [&] { return m_stream->Wait(reply); },
        [&] { return m_stream->EnableObjectID(EObjectIdFilter::Off); },
        [&] { return m_stream->SetTimeOut(ETimeOut::Receive, 1); },
        [&] { return m_stream->GetTimeOut(ETimeOut::Receive, &timeOut); },
    };
    for (const auto& call : calls) {
        HRESULT inside = kOk;
        std::string description;
        bool answered = true;
        m_connection->Script(Altered([&](Bytes&) {
            inside = call();
            description = TakeDescription();
            answered = m_stream->CheckMessage();
        }));
        EXPECT_HR(QuerySize(), kOk);
        EXPECT_HR(inside, 0x8400A00F);
        EXPECT_EQ(description, "Phone connection: An operation of the phone's connection is under way on this thread, "
                               "and a call from inside that operation cannot use the connection.");
        EXPECT_FALSE(answered);
    }
    EXPECT_EQ(timeOut, 0U);
    EXPECT_HR(QuerySize(), kOk);
    const auto sent = m_connection->TakeSent();
    EXPECT_THAT(sent, SizeIs(std::size(calls) + 1));
    for (const CSentFrame& frame : sent) {
        EXPECT_THAT(frame, FieldsAre(_, _, 5000U, 5000U));
        EXPECT_EQ(frame.bytes[7], 0x40) << "the filter stays on";
    }
}

TEST_F(Stream, TakesNoIdFromBytesThatWereNotReceived)
{
    ASSERT_HR(Open(), S_OK);
    CKplMessage request = SizeQuery();
    CKplMessage reply(m_log);
    for (const std::size_t length : {3, 8, 9}) {
        // The buffer still holds the whole reply when its first bytes arrive again.
        m_connection->Script([length](const Bytes& frame, CPhone& phone) {
            const Bytes whole = phone.Answer(frame).at(0);
            return std::vector<Bytes>{whole, {whole.data(), whole.data() + length}};
        });
        ASSERT_HR(m_stream->Send(request), kOk);
        ASSERT_HR(m_stream->Wait(reply), kOk);
        EXPECT_TRUE(m_stream->CheckMessage());
        ASSERT_HR(m_stream->Wait(reply), kOk);
        EXPECT_FALSE(m_stream->CheckMessage()) << length << " bytes";
    }
}

TEST_F(Stream, HandsOverZerosWhereTheLibraryClaimsMoreThanItWrote)
{
    constexpr std::size_t kBufferSize = 1024;
    constexpr std::size_t kReplySize = 20;
    ASSERT_HR(Open(), S_OK);
    CKplMessage request = SizeQuery();
    // A frame that reaches further into the buffer than the next reply, for the stream's own object; one too long
    // for the buffer fills all of it.
    const auto earlier = [](std::size_t size) {
        Bytes frame(size, 0xEE);
        frame[6] = 0x40;
        return frame;
    };
    struct CEarlier {
        std::size_t size;
        std::uint32_t waited;
    };
    // A shorter frame after a longer one leaves the longer one's bytes beyond its own end.
    const std::vector<CEarlier> cases[] = {
        {{600, kOk}}, {{kBufferSize + 1, 0x8400A00E}}, {{600, kOk}, {kReplySize, kOk}}};
    for (const auto& frames : cases) {
        SCOPED_TRACE(testing::Message() << frames.size() << " frames, the first of " << frames.front().size);
        for (const auto& [size, waited] : frames) {
            m_connection->Script(Frames({earlier(size)}));
            ASSERT_HR(m_stream->Send(request), kOk);
            CKplMessage dropped(m_log);
            EXPECT_HR(m_stream->Wait(dropped), waited);
        }

        m_connection->OverstateNextLength(kBufferSize - kReplySize);
        CKplMessage reply(m_log);
        ASSERT_HR(m_stream->MsgIO(request, reply), kOk);
        const ByteView received = reply.GetReceived();
        ASSERT_EQ(received.size(), kBufferSize);
        EXPECT_THAT(Bytes(received.begin() + kReplySize, received.end()), Each(0));
    }
}

TEST_F(Stream, DropsALateReplyBeforeTheNextExchange)
{
    ASSERT_HR(Open(), S_OK);
    CKplMessage request = SizeQuery();
    EXPECT_HR(m_stream->Send(request), kOk);
    EXPECT_HR(QuerySize(), kOk);
}

TEST_F(Stream, SendsNothingThatCannotBeEncodedOrStamped)
{
    ASSERT_HR(Open(), S_OK);
    CPmRecordSizeQueryReq outOfRange(0x10000, 0);
    EXPECT_HR(m_stream->Send(outOfRange), 0x84030024);
    const CErrorInfo info = TakeErrorInfo();
    EXPECT_EQ(info.description, "A setting is out of range for its unsigned field "
                                "(Oxv::ServerApi::Perm::CPmRecordSizeQueryReq::GetData(), value 65536, 16 bits).\r\n");
    EXPECT_EQ(info.source, R"(.\helpers\encoder(904) : Error: )");

    CKplMessage headerOnly(m_log);
    CMessage cutHeader(EMessageType::Vexlo, m_log);
    cutHeader.ByteAt(6);
    CMessage empty(EMessageType::Unchecked, m_log);
    for (CMessage* message : std::initializer_list<CMessage*>{&headerOnly, &cutHeader, &empty})
        EXPECT_HR(m_stream->Send(*message), 0x840E0001);
    EXPECT_THAT(m_connection->TakeSent(), IsEmpty());
}

TEST_F(Stream, WritesItsObjectIdOnlyWhileTheFilterIsOn)
{
    ASSERT_HR(Open(), S_OK);
    for (const int mode : {2, 0, 2, 1}) {
        EXPECT_HR(m_stream->EnableObjectID(static_cast<EObjectIdFilter>(mode)), kOk);
        EXPECT_HR(QuerySize(), kOk);
    }
    std::vector<int> senders;
    for (const CSentFrame& frame : m_connection->TakeSent())
        senders.push_back(frame.bytes[7]);
    EXPECT_THAT(senders, ElementsAre(0x40, 0, 0, 0x40));
}

TEST_F(Stream, KeepsItsTimeOutsAndHandsThemToTheLibrary)
{
    ASSERT_HR(Open(), S_OK);
    const auto unknown = static_cast<ETimeOut>(2);
    DWORD value = 0;
    EXPECT_HR(m_stream->SetTimeOut(unknown, 100), 0x8400A001);
    EXPECT_HR(m_stream->GetTimeOut(unknown, &value), 0x8400A001);
    EXPECT_HR(m_stream->GetTimeOut(unknown, nullptr), 0x8400A002);
    QuerySize();

    EXPECT_HR(m_stream->SetTimeOut(ETimeOut::Receive, 250), kOk);
    EXPECT_HR(m_stream->SetTimeOut(ETimeOut::Send, 70), kOk);
    EXPECT_HR(m_stream->GetTimeOut(ETimeOut::Receive, &value), kOk);
    EXPECT_EQ(value, 250U);
    QuerySize();
    EXPECT_THAT(m_connection->TakeSent(), ElementsAre(FieldsAre(_, _, 5000U, 5000U), FieldsAre(_, _, 70U, 250U)));
}

TEST_F(Stream, TracesItsWholeLife)
{
    const CScopedTraceSettings settings(3);
    ASSERT_HR(Open(), S_OK);
    EXPECT_THAT(TakeLog(), ElementsAre("3 >~CCmnVtpDll::CCmnVtpDll", "3 <~CCmnVtpDll::CCmnVtpDll", "3 >~CHeap::CHeap",
                                       "3 <~CHeap::CHeap", "3 >~CStream::CStream", "3 >~CStream::DoConstruct",
                                       "3 >~CCmnVtpDll::Initialize", "3 >~CCmnVtpDll::LoadStreamsDll",
                                       "3 <~CCmnVtpDll::LoadStreamsDll", "3 >~CCmnVtpDll::GetFunctionAddresses",
                                       "3 <~CCmnVtpDll::GetFunctionAddresses", "3 <~CCmnVtpDll::Initialize",
                                       "3 >~CStream::EnableObjectID", "3 <~CStream::EnableObjectID",
                                       "3 <~CStream::DoConstruct", "3 <~CStream::CStream"));
    QuerySize();
    EXPECT_THAT(TakeLog(),
                ElementsAre("3 >~CStream::MsgIO", "3 >~CStream::ClearBuffer", "3 >~CHeap::Clear", "3 <~CHeap::Clear",
                            "3 <~CStream::ClearBuffer", "3 >~CStream::Send",
                            "2 [00 00 10 23 00 0A 00 40 01 0C 00 01 00 05 00 00] Out - Message sent",
                            "3 <~CStream::Send", "3 >~CStream::Wait", "3 >~CHeap::GetPointer", "3 <~CHeap::GetPointer",
                            "3 >~CHeap::GetSize", "3 <~CHeap::GetSize",
                            "2 [00 10 00 23 00 0E 40 00 01 0D 00 01 06 08 00 00 00 00 00 05] In - Message received",
                            "3 <~CStream::Wait", "3 >~CStream::CheckMessage", "3 <~CStream::CheckMessage",
                            "3 <~CStream::MsgIO"));
    m_stream.reset();
    EXPECT_THAT(TakeLog(),
                ElementsAre("3 >~CStream::~CStream", "3 <~CStream::~CStream", "3 >~CHeap::~CHeap", "3 <~CHeap::~CHeap",
                            "3 >~CCmnVtpDll::~CCmnVtpDll", "3 <~CCmnVtpDll::~CCmnVtpDll"));
}

TEST_F(Stream, LogsTheErrorInPlaceOfAReplyThatDoesNotDecode)
{
    const CScopedTraceSettings settings(2);
    ASSERT_HR(Open(), S_OK);
    m_connection->Script(Refusal(ERefusal::NotAuthenticated));
    QuerySize();
    EXPECT_THAT(TakeLog(), ElementsAre(EndsWith("Out - Message sent"), StartsWith("1 8403002E: The phone refused")));
}

TEST_F(Stream, GivesEverythingBackWhenItsConstructionFails)
{
    using enum CConnection::ECall;
    for (const auto call : {Register, GetObjectId, EnableFilter}) {
        m_connection->FailNext(call, E_ABORT);
        EXPECT_HR(Open(), E_ABORT);
        ExpectNothingHeld();
    }
}

TEST_F(Stream, NeedsAUsableFolderInTheRegistry)
{
    CScratchRegistry registry;
    EXPECT_HR(Open(), 0x8400A007);
    EXPECT_THAT(TakeDescription(), HasSubstr(R"(Software\Kalvane\OXV\Communication API)"));

    registry.Set("Communication API", "Other", CScratchRegistry::Text(BinFolder()));
    EXPECT_HR(Open(), 0x8400A008);
    EXPECT_THAT(TakeDescription(), HasSubstr("StreamsDll"));

    for (const auto& value : UnusableFolderValues(BinFolder())) {
        registry.Set("Communication API", "StreamsDll", value);
        EXPECT_HR(Open(), 0x8400A008) << "type " << value.type << ", " << value.bytes.size() << " bytes";
    }

    registry.Set("Communication API", "StreamsDll", CScratchRegistry::Text(BinFolder() + '\\'));
    EXPECT_HR(Open(), S_OK);
}

TEST_F(Stream, NeedsACompleteLibraryOfVersionFourOrLater)
{
    const struct {
        const char* variant;
        std::uint32_t code;
        const char* description;
    } cases[] = {
        {"nowhere", 0x8400A005, "cannot be loaded"},
        {"link_no_version", 0x8400A009, "cannot be read"},
        {"link_3", 0x8400A00A, "too old"},
        {"link_4_incomplete", 0x8400A006, "(VTPCancelSend)"},
        {"link_5_incomplete", 0x8400A006, "(VTPEnableTimeStamp)"},
    };
    CScratchRegistry registry;
    for (const auto& [variant, code, description] : cases) {
        SCOPED_TRACE(variant);
        registry.Set("Communication API", "StreamsDll", CScratchRegistry::Text(VariantFolder(variant)));
        EXPECT_HR(Open(), code);
        EXPECT_THAT(TakeDescription(), HasSubstr(description));
        ExpectNothingHeld();
    }

    registry.Set("Communication API", "StreamsDll", CScratchRegistry::Text(VariantFolder("link_4")));
    ASSERT_HR(Open(), S_OK);
    EXPECT_HR(QuerySize(), kOk);
}

TEST(ResourceName, IsKnownForTheThreeServers)
{
    EXPECT_EQ(GetResourceName(Hex("00 00 10 23")), "permanent-memory server");
    EXPECT_EQ(GetResourceName(Hex("00 00 10 EC")), "common DSP test server");
    EXPECT_EQ(GetResourceName(Hex("00 00 10 24")), "");
    EXPECT_THROW(GetResourceName(Hex("00 00 10")), std::out_of_range);
}

} // namespace
