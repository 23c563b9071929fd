// Faults on demand, each seen from the application's side of a real pseudo-terminal.
#include "SimPeer.h"
#include "common/UnitSim.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

using namespace SimPeer;

namespace {

// The frames every case sends: identify with no payload, READ_RESULT asking for result 1, and
// ERASE_RESULTS with no payload.
const QByteArray kIdentify = Frame(0x0000);
const QByteArray kReadFirst = Frame(0x0401, U32(1));
const QByteArray kErase = Frame(0x0400);

// One fault scenario: its name for test output, the simulator arguments that set it up, and the
// check run against the open pseudo-terminal.
struct SFaultCase {
    const char* m_pszName;
    QStringList m_args;
    std::function<void(CPtyPeer&, CUnitSim&)> m_check;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SFaultCase& c, std::ostream* pOut) {
    *pOut << c.m_pszName;
}

// True when no byte arrives within 300 ms of writing frame.
bool Silent(CPtyPeer& peer, const QByteArray& frame) {
    peer.Write(frame);
    return peer.ReadSome(300).isEmpty();
}

const SFaultCase s_aCases[] = {
    {"noise before the reply",
     {"--fault", "noise=3@0x0000"},
     [](CPtyPeer& peer, CUnitSim&) {
         // Asks for the 16-byte identify reply plus the three noise bytes, 19 in all; the noise
         // must not contain the sync byte 0x5A, so a reader looking for a frame start skips it.
         const QByteArray reply = peer.Exchange(kIdentify, 8 + 3);
         ASSERT_EQ(reply.size(), 19);
         EXPECT_FALSE(reply.left(3).contains('\x5A'));
         EXPECT_TRUE(IsGoodFrame(reply.mid(3)));
     }},
    {"reply one byte short",
     {"--fault", "short"},
     [](CPtyPeer& peer, CUnitSim&) {
         // The short timeout ends the read once the 15 bytes that come are in.
         const QByteArray reply = peer.Exchange(kIdentify, 8, 300);
         EXPECT_EQ(reply.size(), 15);
         EXPECT_EQ(GetU16(reply, 4), 8); // the header still promises the full reply
     }},
    {"wrong DSUM",
     {"--fault", "dsum"},
     [](CPtyPeer& peer, CUnitSim&) {
         const QByteArray reply = peer.Exchange(kIdentify, 8);
         ASSERT_EQ(reply.size(), 16);
         EXPECT_FALSE(IsGoodFrame(reply));
         QByteArray repaired = reply;
         // Rebuilding a frame from the reply's own payload gives the correct sums; since Frame
         // uses type 0x0000, the repaired copy passes only if the reply's type bytes also read
         // 0x0000.
         repaired[6] = static_cast<char>(Frame(0x0000, reply.mid(8))[6]);
         repaired[7] = static_cast<char>(Frame(0x0000, reply.mid(8))[7]);
         EXPECT_TRUE(IsGoodFrame(repaired)); // only the DSUM (and the HSUM over it) was wrong
     }},
    {"late reply",
     {"--fault", "delay=700"},
     [](CPtyPeer& peer, CUnitSim&) {
         peer.Write(kIdentify);
         // Nothing may arrive in the first 150 ms of the 700 ms delay, yet the whole 16-byte frame
         // must arrive within 3 s.
         EXPECT_TRUE(peer.ReadSome(150).isEmpty());
         EXPECT_TRUE(IsGoodFrame(peer.Read(16, 3000)));
     }},
    {"error reply of the expected length, command not carried out",
     {"--fault", "error=7@0x0400"},
     [](CPtyPeer& peer, CUnitSim& sim) {
         // Reading first shows there are results, so finding them still there later shows the
         // erase was refused, not that there was nothing to erase.
         peer.Exchange(kReadFirst, 127);
         const QByteArray reply = peer.Exchange(kErase, 0);
         ASSERT_TRUE(IsGoodFrame(reply));
         // The error code 7 from the fault text shows up in the low byte of the reply type.
         EXPECT_EQ(GetU16(reply, 2), 0xFF07);
         const QByteArray read = peer.Exchange(kReadFirst, 127);
         ASSERT_TRUE(IsGoodFrame(read)); // other commands are untouched
         EXPECT_EQ(GetU32(read, 8), 1u);
         EXPECT_FALSE(sim.UnitState().value("results").toArray().isEmpty());
     }},
    {"error reply on a command with a payload keeps its size",
     {"--fault", "error=2@0x0401"},
     [](CPtyPeer& peer, CUnitSim&) {
         const QByteArray reply = peer.Exchange(kReadFirst, 127);
         ASSERT_TRUE(IsGoodFrame(reply));
         // Error type 0xFF02 keeps the 127-byte payload length READ_RESULT normally has, so a
         // reader waiting for 135 bytes still gets them.
         EXPECT_EQ(GetU16(reply, 2), 0xFF02);
         EXPECT_EQ(GetU16(reply, 4), 127);
     }},
    {"fault limited to one TYPE and a count",
     {"--fault", "short@0x0401*1"},
     [](CPtyPeer& peer, CUnitSim&) {
         // The fault hits only 0x0401 and only once: identify is whole, the first read is one byte
         // short of 135, the second is whole again.
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kIdentify, 8)));
         EXPECT_EQ(peer.Exchange(kReadFirst, 127, 300).size(), 134);
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kReadFirst, 127)));
     }},
    {"mute once: no answer, then normal",
     {"--fault", "mute@0x0000*1"},
     [](CPtyPeer& peer, CUnitSim&) {
         EXPECT_TRUE(Silent(peer, kIdentify));
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kIdentify, 8)));
     }},
    {"silent after two exchanges",
     {"--fault", "silent-after=2"},
     [](CPtyPeer& peer, CUnitSim& sim) {
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kIdentify, 8)));
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kReadFirst, 127)));
         // After two exchanges no type is answered, identify as well as erase.
         EXPECT_TRUE(Silent(peer, kIdentify));
         EXPECT_TRUE(Silent(peer, kErase));
         const QJsonObject unit = sim.UnitState();
         EXPECT_TRUE(unit.value("silent").toBool());
         EXPECT_EQ(unit.value("resultsErased").toInt(), 0); // an unplugged Unit erases nothing
     }},
    {"silent from the second READ_RESULT on",
     {"--fault", "silent-on=0x0401:2"},
     [](CPtyPeer& peer, CUnitSim&) {
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kReadFirst, 127)));
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kIdentify, 8)));
         // The count is per type: the identify in between is answered, the second READ_RESULT is
         // not, and from then on nothing is.
         EXPECT_TRUE(Silent(peer, kReadFirst));
         EXPECT_TRUE(Silent(peer, kIdentify));
     }},
    {"silent at the first ERASE_RESULTS",
     {"--fault", "silent-on=0x0400:1"},
     [](CPtyPeer& peer, CUnitSim& sim) {
         EXPECT_TRUE(IsGoodFrame(peer.Exchange(kReadFirst, 127)));
         EXPECT_TRUE(Silent(peer, kErase));
         // The unit went silent at the erase and kept its results.
         EXPECT_FALSE(sim.UnitState().value("results").toArray().isEmpty());
     }},
};

class UnitSimFault : public ::testing::TestWithParam<SFaultCase> {};

TEST_P(UnitSimFault, IsObservableOnTheWire) {
    CUnitSim sim;
    // Three results are loaded so READ_RESULT has something to return; only the first unit is
    // used.
    ASSERT_TRUE(sim.Start(GetParam().m_args + QStringList{"--results", "3"}))
        << qPrintable(sim.Error());
    CPtyPeer peer(sim.Units().at(0).m_strPty);
    ASSERT_TRUE(peer.IsOpen());
    GetParam().m_check(peer, sim);
    // The log names the fault next to the command it hit.
    bool bLogged = false;
    // Stop returns the final state; one log entry with a "fault" key is enough.
    for (const auto& entry :
         sim.Stop().value("units").toArray()[0].toObject().value("log").toArray())
        bLogged = bLogged || entry.toObject().contains("fault");
    EXPECT_TRUE(bLogged);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnitSimFault, ::testing::ValuesIn(s_aCases));

TEST(UnitSimFaultOptions, BadFaultTextsAreRefused) {
    // Each text is malformed in a different way, and each gets a fresh simulator that must refuse
    // to start.
    for (const char* pszFault : {"bogus", "short@0xZZ", "silent-on=", "silent-after", "delay=-5",
                                 "error=300", "short*0"}) {
        CUnitSim sim;
        EXPECT_FALSE(sim.Start({"--fault", pszFault}, 3000)) << pszFault;
    }
}

// ---- pacing and the screen stream ----

TEST(UnitSimPace, RepliesTrickleInAtTheBaudRate) {
    CUnitSim sim;
    ASSERT_TRUE(sim.Start({"--pace", "1200", "--users", "1"})) << qPrintable(sim.Error());
    CPtyPeer peer(sim.Units().at(0).m_strPty);
    // Type 0x0202 with a zero 16-bit argument, whose reply is 71 bytes.
    peer.Write(Frame(0x0202, U16(0)));
    // 71 bytes take most of a second at 1200 baud: the first read cannot have them all.
    const QByteArray first = peer.ReadSome(2000);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), 71);
    // The rest is read without a size check; together the pieces must still form one good frame,
    // so pacing only spreads the bytes out.
    const QByteArray reply = first + peer.Read(71 - static_cast<int>(first.size()));
    EXPECT_TRUE(IsGoodFrame(reply));
}

TEST(UnitSimPace, OptionWithoutValueStillStarts) {
    CUnitSim sim;
    // --pace with no value must not take "--serial" as its value: the identify reply's U32 at
    // payload offset 2 (frame offset 10) holds the serial 9.
    ASSERT_TRUE(sim.Start({"--pace", "--serial", "9"})) << qPrintable(sim.Error());
    CPtyPeer peer(sim.Units().at(0).m_strPty);
    EXPECT_EQ(GetU32(peer.Exchange(kIdentify, 8), 10), 9u);
}

// The capture's decoder: palette, then runs; 240 rows of 320 pixels.
struct SScreen {
    bool m_bComplete = false;
    int m_nUsed = 0;
    QVector<quint32> m_pixels;
};

// Reads a 1024-byte palette of 256 little-endian 32-bit colours, then runs: a nonzero byte is one
// pixel of that colour index, and 0 starts an escape of a count (0 meaning 256) and a colour. So
// 05 is one pixel of colour 5, 00 03 07 is three of colour 7, and 00 00 00 is 256 of colour 0.
// m_bComplete is set only after all 76800 pixels; a stream that ends sooner returns the pixels
// decoded so far.
SScreen Decode(const QByteArray& stream) {
    SScreen screen;
    if (stream.size() < 1024) return screen;
    int nAt = 1024, nRun = 0;
    quint8 byColour = 0;
    for (int nPixel = 0; nPixel < 320 * 240; ++nPixel) {
        if (nRun == 0) {
            if (nAt >= stream.size()) return screen;
            byColour = static_cast<quint8>(stream[nAt++]);
            nRun = 1;
            if (byColour == 0) {
                // An escape needs both its count byte and its colour byte.
                if (nAt + 2 > stream.size()) return screen;
                nRun = static_cast<quint8>(stream[nAt++]);
                nRun = nRun == 0 ? 256 : nRun;
                byColour = static_cast<quint8>(stream[nAt++]);
            }
        }
        screen.m_pixels.append(GetU32(stream, 4 * byColour));
        --nRun;
    }
    screen.m_bComplete = true;
    // m_nUsed counts the stream bytes the screen consumed, palette included.
    screen.m_nUsed = nAt;
    return screen;
}

TEST(UnitSimScreen, StreamDecodesToExactlyOneScreen) {
    CUnitSim sim;
    ASSERT_TRUE(sim.Start({"--serial", "4711"})) << qPrintable(sim.Error());
    CPtyPeer peer(sim.Units().at(0).m_strPty);
    // Screen capture request: payload byte 52 followed by seven zeros.
    peer.Write(Frame(0x0701, QByteArray(1, 52) + QByteArray(7, '\0')));
    // Reads up to 1 MiB, stopping after 500 ms with no byte, so the whole stream is taken whatever
    // its length.
    const QByteArray stream = peer.Read(1 << 20, 500);
    const SScreen screen = Decode(stream);
    ASSERT_TRUE(screen.m_bComplete) << stream.size();
    EXPECT_EQ(screen.m_nUsed, stream.size());                 // nothing left over
    EXPECT_NE(screen.m_pixels[0], screen.m_pixels[320 * 20]); // status strip vs. title bar
    EXPECT_EQ(sim.UnitState().value("screenshots").toInt(), 1);
}

TEST(UnitSimScreen, CutStreamEndsEarly) {
    CUnitSim sim;
    // cut=1500 ends the stream after 1500 bytes, before the screen is whole.
    ASSERT_TRUE(sim.Start({"--fault", "cut=1500"})) << qPrintable(sim.Error());
    CPtyPeer peer(sim.Units().at(0).m_strPty);
    peer.Write(Frame(0x0701, QByteArray(1, 52) + QByteArray(7, '\0')));
    const QByteArray stream = peer.Read(1 << 20, 500);
    EXPECT_EQ(stream.size(), 1500);
    EXPECT_FALSE(Decode(stream).m_bComplete);
}

// ---- barcode outcomes ----

struct SBarcodeCase {
    const char* m_pszMode;
    int m_nLength;
    int m_nOutcome;
};

class UnitSimBarcode : public ::testing::TestWithParam<SBarcodeCase> {};

TEST_P(UnitSimBarcode, AnswersTheOutcomeCode) {
    CUnitSim sim;
    // Each case runs one unit with the given barcode mode and a maximum length of 20.
    ASSERT_TRUE(sim.StartScenario(
        {{"units",
          QJsonArray{QJsonObject{{"barcode", GetParam().m_pszMode}, {"barcodeMaxLength", 20}}}}}))
        << qPrintable(sim.Error());
    CPtyPeer peer(sim.Units().at(0).m_strPty);
    QByteArray request(52, '\0');
    // A 52-byte request whose bytes from offset 1 hold m_nLength digits '7', the rest zero.
    request.replace(1, GetParam().m_nLength, QByteArray(GetParam().m_nLength, '7'));
    const QByteArray reply = peer.Exchange(Frame(0x0500, request), 1);
    ASSERT_TRUE(IsGoodFrame(reply));
    // The reply's single payload byte, at frame offset 8, is the outcome code.
    EXPECT_EQ(reply[8], GetParam().m_nOutcome);
    const QJsonArray received =
        sim.UnitState().value("barcode").toObject().value("received").toArray();
    ASSERT_EQ(received.size(), 1);
    // The unit records the whole barcode it received, even the 21-digit one over the maximum.
    EXPECT_EQ(received[0].toString().size(), GetParam().m_nLength);
}

// Codes: 0 for expected, 1 for none, 2 for nomatch, and 3 for a barcode longer than
// barcodeMaxLength.
INSTANTIATE_TEST_SUITE_P(Modes, UnitSimBarcode,
                         ::testing::Values(SBarcodeCase{"expected", 13, 0},
                                           SBarcodeCase{"none", 13, 1},
                                           SBarcodeCase{"nomatch", 13, 2},
                                           SBarcodeCase{"expected", 21, 3}));

} // namespace
