// What the portable core needs of Windows, for programs that run without it. A server error is described by its
// inserts alone, so that tests can see them.
#include "com_collections/value_description.h"
#include "diagnostics/error_report.h"
#include "helpers/base_impl.h"
#include "support/recording_log.h"

IDLogInterface& GlobalLog()
{
    static CRecordingLog log;
    return log;
}

HRESULT SetGsmRfComError(IDLogInterface& log, HRESULT hr, Inserts) noexcept
{
    log.Write(ELogLevel::Error, CDLogErrorRecord(hr, "GSM RF"));
    return hr;
}

HRESULT Oxv::Communication::SetStreamApiComError(IDLogInterface& log, HRESULT hr, Inserts) noexcept
{
    log.Write(ELogLevel::Error, CDLogErrorRecord(hr, "stream"));
    return hr;
}

std::string Oxv::ServerApi::DescribeError(HRESULT, Inserts inserts)
{
    std::string text;
    for (const CInsert& insert : inserts)
        text += (text.empty() ? "" : ", ") + insert.ToText("d");
    return text;
}

// Without a string table a value is described by its identifier, so that tests can see which one was asked for.
std::wstring ValueDescription(long identifier)
{
    return L"#" + std::to_wstring(identifier);
}
