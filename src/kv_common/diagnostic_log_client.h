// An object's own log, which reaches the host's writer under the name of its class and its number within that class.
#pragma once

#include "com/root.h"
#include "diagnostics/log.h"

#include <kv_host.h>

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
    std::mutex m_mutex;
    std::shared_ptr<IKvDiagnosticLogWrite> m_writer;
};

class CObjectLog {
public:
    IDLogInterface& Log() { return m_wrapper; }

    void AttachWriter(IKvDiagnosticLogWrite& writer);

protected:
    CObjectLog(const char* typeName, std::int32_t instance, std::uint32_t mask)
        : m_wrapper(typeName, instance), m_mask(mask)
    {
    }
    ~CObjectLog() { WriteLifeRecord(false); }

private:
    void WriteLifeRecord(bool created) noexcept;

    CDiagnosticLogWrapper m_wrapper;
    std::uint32_t m_mask;
    // The host's settings decide only the created and destroyed records; all others follow the global ones.
    const CTraceSettings* m_settings = &kLogOff;
    ComPtr<IKvDiagnosticLogWrite> m_settingsOwner;
};

// A base of X, which states its name as kTypeName, for example "class CGsmRf".
template <class X, std::uint32_t Mask = kTraceMask>
class CDiagnosticLogClient : public CObjectLog {
protected:
    CDiagnosticLogClient() : CObjectLog(X::kTypeName, ++s_instances, Mask) {}

private:
    static inline constinit std::atomic<std::int32_t> s_instances = 0;
};
