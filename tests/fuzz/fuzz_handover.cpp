// The hand-over message of a later start, as the running program reads it from its socket:
// any bytes give a verdict without reading past them or reserving more than they hold, and a
// message read whole is written back to one that reads the same.
#include "FuzzCheck.h"
#include "app/SingleInstance.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const handover::Decoded message = handover::decode(bytes);
    if (message.status == handover::Decoded::Incomplete) {
        FUZZ_CHECK(bytes.size() < handover::HeaderBytes + handover::MaxFieldBytes);
        return 0;
    }
    if (message.status == handover::Decoded::Invalid)
        return 0;
    FUZZ_CHECK(message.size <= bytes.size());
    qsizetype text = 0;
    for (const QString& address : message.request.addresses)
        text += address.size();
    FUZZ_CHECK(text <= bytes.size());
    const handover::Decoded again = handover::decode(handover::encode(message.request));
    FUZZ_CHECK(again.status == handover::Decoded::Complete);
    FUZZ_CHECK(again.request.addresses == message.request.addresses);
    FUZZ_CHECK(again.request.newWindow == message.request.newWindow);
    return 0;
}
