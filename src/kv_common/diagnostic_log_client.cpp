#include "kv_common/diagnostic_log_client.h"

#include "diagnostics/logger.h"
#include "kv_common/subsystem_access.h"

#include <cstring>

void CDiagnosticLogWrapper::SetWriter(IKvDiagnosticLogWrite& writer)
{
    writer.AddRef();
    auto other = ShareReference(&writer);
    const std::lock_guard lock(m_lock);
    m_writer.swap(other);
}

void CDiagnosticLogWrapper::WriteNamed(ELogLevel level, const char* name, std::int32_t id, const CDLogRecord& record)
{
    std::unique_lock lock(m_lock);
    const auto writer = m_writer;
    lock.unlock();

    if (writer) {
        CallOut([&] {
            return writer->WriteRecord(static_cast<LONG>(level), name, static_cast<ULONG>(std::strlen(name)), id,
                                       record.Bytes(), record.Length());
        });
    }
}

void CDiagnosticLogClient::SetUpFromAccess(IKvSubsystemAccess* access) noexcept
{
    try {
        ComPtr<IUnknown> logObject;
        if (const auto service = FindService<IKvDiagnosticLogService>(access))
            Receive(logObject, [&](auto out) { return service->GetLogObject(out); });
        if (const auto writer = Query<IKvDiagnosticLogWrite>(logObject.Get()))
            AttachWriter(*writer.Get());
    } catch (...) {
        // An object that cannot log still works.
    }
}

void CDiagnosticLogClient::AttachWriter(IKvDiagnosticLogWrite& writer)
{
    KvTraceSettings* settings = nullptr;
    if (SUCCEEDED(CallOut([&] { return writer.GetTraceSettings(&settings); })) && settings != nullptr) {
        m_settings = AsTraceSettings(settings);
        m_settingsOwner = &writer;
    }
    m_wrapper.SetWriter(writer);
    WriteLifeRecord(true);
}

void CDiagnosticLogClient::WriteLifeRecord(bool created) noexcept
{
    try {
        if (m_settings->Allows(ELogLevel::Trace))
            m_wrapper.Write(ELogLevel::Trace, CDLogObjectRecord(created, m_wrapper.GetSource()));
    } catch (...) {
        // A lost record must not disturb the making or the ending of an object.
    }
}
