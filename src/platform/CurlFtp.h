#pragma once

#include "platform/FtpSession.h"

namespace velmora {

// FTP on libcurl: one easy handle per connection, so that one control connection (logged in
// once) serves every call. Listing asks for MLSD and falls back to LIST when the server refuses
// it. Paths are counted from the server's top directory.
class CurlFtpService final : public FtpService {
public:
    explicit CurlFtpService(FtpLimits limits = {});
    std::unique_ptr<FtpInternet> open(const QString& proxy, quint32* error) override;

private:
    FtpLimits limits_;
};

} // namespace velmora
