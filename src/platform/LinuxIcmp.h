#pragma once

#include "platform/FileDescriptor.h"
#include "platform/IcmpEcho.h"

namespace velmora {

// ICMP and ICMPv6 echo on Linux sockets. A handle is an unprivileged ping socket (SOCK_DGRAM,
// IPPROTO_ICMP or IPPROTO_ICMPV6) where net.ipv4.ping_group_range admits the user's group,
// otherwise a raw socket (root or CAP_NET_RAW). Sockets are non-blocking and watched from the event
// loop; names are resolved by the system resolver off the calling thread.
class LinuxIcmpService final : public IcmpService {
public:
    LinuxIcmpService();

    void resolve(const QString& host, QObject* context,
                 std::function<void(const HostLookup&)> done) override;
    std::unique_ptr<IcmpEcho> open(QAbstractSocket::NetworkLayerProtocol family,
                                   QString* why) override;

private:
    FileDescriptor stampKeeper_;
};

// The status number for an ICMP error message of the given type and code.
quint32 statusForIcmpError(int type, int code);
// The same for ICMPv6 error messages.
quint32 statusForIcmp6Error(int type, int code);

} // namespace velmora
