// Reads a simulator state file after a synchronisation and tells, per Unit, how many results are
// still stored and how many frame bytes went each way. The bytes are derived, not counted on the
// wire: every logged request is 8 header bytes plus its payload, and its reply 8 plus the reply
// size the simulator's command table gives (refusals are as long as the reply they replace).
// Usage: pq47_sync_tally STATE.json
#include "Q47SimCommandTable.h"
#include "Q47SimFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {
struct STally {
    qint64 m_llToUnit = 0;
    qint64 m_llFromUnit = 0;
    int m_nFrames = 0;
    int m_nUncounted = 0; // screen streams: their length is not in the log
};

int ReplySize(const QJsonObject& entry) {
    const int type = entry["type"].toInt();
    if (type == Q47Sim::kSystem) {
        const int sub = entry["sub"].toInt();
        if (sub == Q47Sim::kSysRestart || sub == Q47Sim::kSysEnterLoader) return -1;
        if (sub == Q47Sim::kSysScreenshot) return -2;
    }
    const SQ47SimCommandInfo* info = Q47Sim::FindCommand(quint16(type));
    return info ? info->m_nReplySize : -1;
}

STally Tally(const QJsonArray& log) {
    STally t;
    for (const QJsonValue& v : log) {
        const QJsonObject e = v.toObject();
        ++t.m_nFrames;
        t.m_llToUnit += Q47Sim::kHeaderSize + e["size"].toInt();
        const int reply = e.contains("fault") ? -2 : ReplySize(e);
        if (reply >= 0) t.m_llFromUnit += Q47Sim::kHeaderSize + reply;
        if (reply == -2) ++t.m_nUncounted;
    }
    return t;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pq47_sync_tally STATE.json\n");
        return 64;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pq47_sync_tally: cannot read %s\n", argv[1]);
        return 2;
    }
    const QJsonArray units = QJsonDocument::fromJson(file.readAll()).object()["units"].toArray();
    STally all;
    int left = 0, rejected = 0;
    for (const QJsonValue& v : units) {
        const QJsonObject u = v.toObject();
        const STally t = Tally(u["log"].toArray());
        const int stored = int(u["results"].toArray().size());
        const char* via = u["usb"].toString().isEmpty() ? "http" : "usb";
        std::printf("unit %s via=%s results_left=%d frames=%d bytes_to_unit=%lld "
                    "bytes_from_unit=%lld rejected=%d uncounted=%d\n",
                    qPrintable(u["serialText"].toString()), via, stored, t.m_nFrames, t.m_llToUnit,
                    t.m_llFromUnit, u["rejected"].toInt(), t.m_nUncounted);
        all.m_nFrames += t.m_nFrames;
        all.m_llToUnit += t.m_llToUnit;
        all.m_llFromUnit += t.m_llFromUnit;
        all.m_nUncounted += t.m_nUncounted;
        left += stored;
        rejected += u["rejected"].toInt();
    }
    std::printf("total units=%d results_left=%d frames=%d bytes_to_unit=%lld bytes_from_unit=%lld "
                "rejected=%d uncounted=%d\n",
                int(units.size()), left, all.m_nFrames, all.m_llToUnit, all.m_llFromUnit, rejected,
                all.m_nUncounted);
    return 0;
}
