// An object's own log, which reaches the host's writer under the name of its class and its number within that class.
#pragma once

#include "com/root.h"
#include "diagnostics/log.h"

#include <kv_host.h>

#include <memory>

// Drops every record until it has a writer.
class CDiagnosticLogWrapper final : public IDLogInterface {
public:
    CDiagnosticLogWrapper(const char* source, std::int32_t id) : m_source(source), m_id(id) {}

    void SetWriter(IKvDiagnosticLogWrite& writer);
    const char* GetSource() const { return m_source; }

    void Write(ELogLevel level, const CDLogRecord& record) override { WriteNamed(level, m_source, m_id, record); }
    void WriteNamed(ELogLevel level, const char* name, std::int32_t id, const CDLogRecord& record) override;

private:
    const char* m_source;
    std::int32_t m_id;
    // An event may be logged while the host hands over another writer.
    CLock m_lock;
    std::shared_ptr<IKvDiagnosticLogWrite> m_writer;
};

struct CObjectName {
    const char* type; // "class CGsmRf"
    std::int32_t instance;
};

// X states its name as kTypeName. Its objects are numbered from 1, and no number is given twice.
template <class X>
CObjectName NameNextObject()
{
    static constinit std::atomic<std::int32_t> instances = 0;
    return {X::kTypeName, ++instances};
}

class CDiagnosticLogClient {
public:
    explicit CDiagnosticLogClient(CObjectName name) : m_wrapper(name.type, name.instance) {}
    ~CDiagnosticLogClient() { WriteLifeRecord(false); }

    IDLogInterface& Log() { return m_wrapper; }

    // Gives up silently where the host has no writer to offer.
    void SetUpFromAccess(IKvSubsystemAccess* access) noexcept;
    void AttachWriter(IKvDiagnosticLogWrite& writer);

private:
    void WriteLifeRecord(bool created) noexcept;

    CDiagnosticLogWrapper m_wrapper;
    // The host's settings decide only the created and destroyed records; all others follow the global ones.
    const CTraceSettings* m_settings = &kLogOff;
    ComPtr<IKvDiagnosticLogWrite> m_settingsOwner;
};
