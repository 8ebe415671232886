// One property of an Rx or Tx parameter object: its value, its check and what it logs.
#pragma once

#include "diagnostics/boundary.h"

#include <windows.h>

struct CParameterRule {
    const char* name;
    LONG initial; // -1 where the host has to set it
    const char* note;
    EValueTag tag;
    int getSite;
    HRESULT ifNegative = S_OK;
    int putSite = 0;
};

// The class under whose name properties are logged.
struct CParameterScope {
    const char* name;
    CSourceUnit unit;
    bool tracesReads;
};

class CParameter {
public:
    CParameter(const CParameterRule& rule, const CParameterScope& scope, IDLogInterface& log)
        : m_rule(rule), m_scope(scope), m_log(log)
    {
    }

    HRESULT Get(LONG* value) const;
    HRESULT Put(LONG value);

    // Where the scope says so, it leaves a trace under the getter's name.
    LONG Read() const;
    LONG Value() const { return m_value; }

private:
    void TraceRead() const;

    const CParameterRule& m_rule;
    const CParameterScope& m_scope;
    IDLogInterface& m_log;
    LONG m_value = m_rule.initial;
};
