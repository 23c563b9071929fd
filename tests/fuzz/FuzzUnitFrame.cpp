// Bytes on the wire as the Unit's reply to a command: the exchange hunts for the frame, never
// writes past its frame buffer, and accepts a reply only when it is the frame the bytes hold
// (sync, the size asked for, its payload sum), not an error type. The request it sent decodes
// back to the command, size and sums it was built from.
#include "unit/protocol/Q47Comms.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// The wire: what the exchange writes is kept, what it reads comes from the input.
class CWire : public UnitLink {
public:
    CWire(const quint8* data, size_t size) : m_pData(data), m_nSize(size) {}
    bool Write(const quint8* pData, int nLength) override {
        m_sent.append(reinterpret_cast<const char*>(pData), nLength);
        return true;
    }
    void Flush(int) override {}
    bool Purge() override { return true; }
    bool ReadByte(quint8& byte, int&) override {
        if (m_nAt >= m_nSize) return false;
        byte = m_pData[m_nAt++];
        return true;
    }
    bool ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) override {
        for (int i = 0; i < nCount; ++i)
            if (!ReadByte(pBuffer[i], nRemainingMs)) return false;
        return true;
    }
    int ReadRun(quint8* pBuffer, int nCount, int nGapMs) override {
        int nTaken = 0;
        while (nTaken < nCount && ReadByte(pBuffer[nTaken], nGapMs))
            ++nTaken;
        return nTaken;
    }
    void Close() override {}
    const quint8* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
    QByteArray m_sent;
};

void CheckRequest(const QByteArray& sent, quint16 type, const quint8* payload, int size) {
    const auto* p = reinterpret_cast<const quint8*>(sent.constData());
    if (sent.size() != kQ47HeaderSize + size || Q47Get16(p) != kQ47Sync ||
        Q47Get16(p + kQ47OffType) != type || Q47Get16(p + kQ47OffSize) != size ||
        p[kQ47OffDsum] != Q47Checksum(p + kQ47HeaderSize, size) ||
        p[kQ47OffHsum] != Q47Checksum(p + kQ47OffType, 5) ||
        std::memcmp(p + kQ47HeaderSize, payload, size_t(size)) != 0)
        std::abort();
}

// An accepted reply is the frame that starts at the first sync byte of the wire.
void CheckReply(const quint8* frame, const CWire& wire, int replySize) {
    const int length = kQ47HeaderSize + replySize;
    const quint8* start =
        static_cast<const quint8*>(std::memchr(wire.m_pData, kQ47SyncFirst, wire.m_nSize));
    if (!start || size_t(start - wire.m_pData) + size_t(length) != wire.m_nAt ||
        std::memcmp(frame, start, size_t(length)) != 0)
        std::abort();
    if (Q47Get16(frame + kQ47OffSize) != replySize ||
        frame[kQ47OffDsum] != Q47Checksum(frame + kQ47HeaderSize, replySize) ||
        (Q47Get16(frame + kQ47OffType) & 0xFF00) == 0xFF00)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const quint16 type = Q47Get16(data);
    const int requestSize = data[2] % 9; // a small request, taken from the wire's own bytes
    const int replySize = Q47Get16(data + 3) % (kQ47MaxPayload + 1);
    CQ47Comms unit;
    auto owned = std::make_unique<CWire>(data + 5, size - 5);
    CWire& wire = *owned;
    unit.SetLink(std::move(owned));
    quint8 request[8] = {};
    std::memcpy(request, data, 5);
    // The frame buffer exactly as large as the exchange may use, so ASan sees any overrun.
    auto* frame = new quint8[kQ47FrameSize];
    std::memset(frame, 0, kQ47FrameSize);
    std::memcpy(frame + kQ47HeaderSize, request, size_t(requestSize));
    const bool ok = unit.SendCommand(type, frame, quint16(requestSize), quint16(replySize), 1, 1);
    CheckRequest(wire.m_sent, type, request, requestSize);
    if (ok) CheckReply(frame, wire, replySize);
    delete[] frame;
    return 0;
}
