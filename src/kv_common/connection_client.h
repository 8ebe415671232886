// An object's own stream to the phone: opened at its first exchange, and again after the host has reconnected.
#pragma once

#include "com/event_subscription.h"
#include "communicationstream/stream.h"
#include "kv_common/subsystem_access.h"

class CConnectionClientImpl {
public:
    using Stream = std::shared_ptr<Oxv::Communication::CStream>;

    // Ask for it before each exchange. Whoever holds the result can end that exchange on it, whatever the host does.
    Stream GetDefaultStream();

    const char* GetTypeName() const { return m_typeName; }

protected:
    // All four belong to the object that this is a part of.
    CConnectionClientImpl(CComRoot& owner, const ISetSubsystemAccessImpl& access, const char* typeName,
                          IDLogInterface& log)
        : m_owner(owner), m_access(access), m_typeName(typeName), m_log(log)
    {
    }

    // For the owner's FinalRelease, when no event can reach it any more.
    void ReleaseAllStreams();

private:
    Stream InitDefaultStream();
    void DropDefaultStream();
    void ConnectToHost();
    ComPtr<IUnknown> GetCommunicationConnection();
    void OnConnectionInitialized();
    CTraceName NameOf(const char* operation) const { return {"CConnectionClientImpl<", m_typeName, operation}; }

    CComRoot& m_owner;
    const ISetSubsystemAccessImpl& m_access;
    const char* m_typeName;
    IDLogInterface& m_log;

    // Does not change while events can arrive.
    ComPtr<IUnknown> m_hostConnection;
    CEventSubscription m_events;

    CLock m_lock;
    Stream m_stream;
    std::atomic<unsigned> m_drops = 0;
};
