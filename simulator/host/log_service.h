// The host's diagnostic log, which keeps the records of the sub-system's objects in memory.
#pragma once

#include "host/part.h"
#include "journal/journal.h"

namespace Simulator {

class CLogWriter final : public CPart<IOpaque, IKvDiagnosticLogWrite> {
public:
    using CPart::CPart;

    CJournal journal;

private:
    STDMETHODIMP WriteRecord(LONG level, const char* name, ULONG nameLength, LONG id, const BYTE* bytes,
                             ULONG count) override
    {
        journal.Add({level, {name, nameLength}, id, {bytes, bytes + count}});
        return S_OK;
    }

    STDMETHODIMP GetTraceSettings(KvTraceSettings** settings) override
    {
        return m_ledger.Tell(__func__, &journal.Settings(), settings);
    }
};

class CLogService final : public CPart<IKvDiagnosticLogService> {
public:
    using CPart::CPart;

    CJournal& Journal() { return m_writer.journal; }

private:
    STDMETHODIMP GetLogObject(IUnknown** log) override { return m_ledger.Lend(__func__, m_writer.AsOwn(), log); }

    CLogWriter m_writer{m_ledger};
};

} // namespace Simulator
