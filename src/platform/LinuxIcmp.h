#pragma once

#include "platform/IcmpEcho.h"

namespace velmora {

// ICMP echo on Linux sockets. A handle is an unprivileged ping socket (SOCK_DGRAM,
// IPPROTO_ICMP) where net.ipv4.ping_group_range admits the user's group, otherwise a raw ICMP
// socket (root or CAP_NET_RAW). Sockets are non-blocking and watched from the event loop;
// names are resolved by the system resolver off the calling thread.
class LinuxIcmpService final : public IcmpService {
public:
    void resolve(const QString& host, QObject* context,
                 std::function<void(const HostLookup&)> done) override;
    std::unique_ptr<IcmpEcho> open(QString* why) override;
};

// The status number for an ICMP error message of the given type and code.
quint32 statusForIcmpError(int type, int code);

} // namespace velmora
