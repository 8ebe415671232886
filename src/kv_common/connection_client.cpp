#include "kv_common/connection_client.h"

#include "diagnostics/boundary.h"
#include "platform/text.h"

using Oxv::Communication::CStream;

namespace {

constexpr CSourceUnit kUnit{R"(..\kv_common\kv_connectionclient)"};

constexpr DWORD kReceiveBufferSize = 1024;

} // namespace

CConnectionClientImpl::Stream CConnectionClientImpl::GetDefaultStream()
{
    std::unique_lock lock(m_lock);
    if (m_stream)
        return m_stream;
    lock.unlock();
    return InitDefaultStream();
}

CConnectionClientImpl::Stream CConnectionClientImpl::InitDefaultStream()
{
    const CDLogFunctionTrace trace(NameOf(">::InitDefaultStream"), m_log);
    if (!m_hostConnection)
        ConnectToHost();

    const unsigned drops = m_drops;
    auto stream = std::make_shared<CStream>(GetCommunicationConnection().Get(), ToWide(m_typeName).c_str(),
                                            kReceiveBufferSize, m_log);

    // Should the host have reconnected meanwhile, this stream is on the old connection and serves only one exchange.
    const std::lock_guard lock(m_lock);
    if (m_drops == drops)
        m_stream = stream;
    return stream;
}

void CConnectionClientImpl::DropDefaultStream()
{
    Stream dropped; // ends after the lock is given back, since it calls the library and the log
    const std::lock_guard lock(m_lock);
    m_stream.swap(dropped);
    ++m_drops;
}

void CConnectionClientImpl::ConnectToHost()
{
    const auto service = GetService<IKvConnectionService>(m_access.GetSubsystemAccess(), kUnit.At(198));
    // That there is none has a code of its own, below.
    const auto getConnection = [&](auto out) { return service->GetHostConnection(out); };
    CheckHr(Receive(m_hostConnection, getConnection, S_OK), kUnit.At(200));

    // A host that refuses leaves the object working without events.
    m_events.Advise(m_hostConnection.Get(), DIID__IConnectionEvents, m_owner, [this](DISPID event) {
        if (event == DISPID_CONNECTION_INITIALIZED)
            OnConnectionInitialized();
    });
}

ComPtr<IUnknown> CConnectionClientImpl::GetCommunicationConnection()
{
    const auto communication = Query<IKvCommunication>(m_hostConnection.Get());
    if (!communication) {
        throw Oxv::CQueryInterfaceException(kUnit.At(185).WarningText(), IID_IKvCommunication,
                                            SetFrameworkComError(m_log, FRAMEWORK_E_NO_CONNECTION));
    }
    return Require<IUnknown>([&](auto out) { return communication->GetCommunicationConnection(out); }, kUnit.At(188));
}

void CConnectionClientImpl::OnConnectionInitialized()
{
    UnlockedCall(NameOf(">::OnConnectionInitialized"), m_log, [this] {
        DropDefaultStream();
        // The next exchange opens the stream. Asking now puts a connection that is of no use into the log at once.
        GetCommunicationConnection();
        return S_OK;
    });
}

void CConnectionClientImpl::ReleaseAllStreams()
{
    const CDLogFunctionTrace trace(NameOf(">::ReleaseAllStreams"), m_log);
    DropDefaultStream();
    m_events.Unadvise();
    m_hostConnection.Reset();
}
