#pragma once
#include "Q47SimFrame.h"
#include "Q47SimUnit.h"

// What a Unit sends back for one command.
struct SQ47SimReply {
    enum EKind { Frame, None, Stream } m_eKind = Frame;
    quint16 m_wType = 0;  // the request's TYPE, or 0xFFnn for a refusal
    QByteArray m_payload; // reply payload, or the raw stream
};

// The command handlers: they read and change the Unit's memory as the firmware would.
namespace Q47Sim {
SQ47SimReply Handle(SQ47SimUnit& unit, const SQ47SimFrame& request);
} // namespace Q47Sim
