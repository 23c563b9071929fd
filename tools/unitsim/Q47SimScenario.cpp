/*
 * Turns the command line and an optional JSON scenario file into one JSON object per Unit in
 * SQ47SimConfig. The s_aUnitOptions table drives parser registration, the mapping from option to
 * scenario key, and the help text, so a new row needs no other change for any of the three.
 * Without --scenario there is a single Unit built from the options. With one, each entry in its
 * "units" array is merged over the options, and every Unit gets a seed. --pace is rewritten before
 * parsing because its value is optional.
 */
#include "Q47SimScenario.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <unistd.h>

namespace Q47Sim {

namespace {
// Used when --pace appears with no number after it.
constexpr int kDefaultPace = 38400;

// Options that describe a Unit, with the scenario key each one sets.
struct SUnitOption {
    const char* m_pszOption;
    const char* m_pszKey;
    const char* m_pszValue; // null: a switch
    const char* m_pszHelp;
};
// Rows are registered and listed in help in this order.
const SUnitOption s_aUnitOptions[] = {
    {"serial", "serial", "N", "serial number (default 123)"},
    {"bridge-name", "bridgeName", "NAME", "USB serial-number string (default KA-ROVA/%06d)"},
    {"usb", "usb", nullptr,
     "publish a pseudo-terminal as a virtual bridge (default when no --http)"},
    {"http", "http", "ADDR:PORT", "answer HTTP on a loopback address (port 80 if omitted)"},
    {"firmware", "firmware", "V", "main firmware version x 100 (default 106)"},
    {"firmware-checksum", "firmwareChecksum", "X", "main firmware checksum (default 0)"},
    {"reader", "reader", "V", "reader firmware version x 100 (default 103)"},
    {"reader-checksum", "readerChecksum", "X", "reader firmware checksum (default 0)"},
    {"results", "results", "N", "stored test results (default 12)"},
    {"kinetic", "kinetic", "N", "how many of the results are kinetic (default 2)"},
    {"first-number", "firstNumber", "N", "number of the first stored result (default 1)"},
    {"users", "users", "N", "users in slots 0.. (default 5)"},
    {"protocols", "protocols", "N", "protocols in slots 0.. (default 4)"},
    {"name", "name", "TEXT", "unit name in the settings record (default \"Unit %06d\")"},
    {"oem", "oem", "N", "OEM byte of the identity record (default 0)"},
    {"no-wifi", "wifiModule", nullptr, "the Unit has no Wi-Fi module"},
    {"update-firmware", "updateFirmware", "V",
     "main firmware version after its processor was programmed (default 106)"},
    {"update-reader", "updateReader", "V",
     "reader version after the reader was programmed (default 103)"},
    {"wifi-update", "wifiUpdate", nullptr, "the Wi-Fi module asks for new firmware"},
    {"loader-fault", "loaderFaults", "SPEC",
     "a fault of the main processor's boot loader (pq47-bootsim --fault), repeatable"},
    {"barcode", "barcode", "MODE", "expected | none | nomatch (default expected)"},
    {"pace", "pace", "BAUD", "pace serial replies at BAUD, 10 bits a byte (38400 without value)"},
    {"fault", "faults", "SPEC", "add a fault, repeatable; see FAULTS"},
};

// Values of these keys must be non-negative integers; any other valued option is stored as text.
bool IsIntegerKey(const QString& strKey) {
    static const QSet<QString> s_keys{"serial",    "firmware",       "firmwareChecksum",
                                      "reader",    "readerChecksum", "results",
                                      "kinetic",   "firstNumber",    "users",
                                      "protocols", "updateFirmware", "updateReader",
                                      "oem",       "pace",           "seed"};
    return s_keys.contains(strKey);
}

// --pace takes an optional value, which the parser cannot express: give it one.
QStringList NormalisePace(const QStringList& args) {
    QStringList out;
    for (int i = 0; i < args.size(); ++i) {
        out.append(args[i]);
        if (args[i] == QLatin1String("--pace")) {
            bool bNumber = false;
            if (i + 1 < args.size()) args[i + 1].toInt(&bNumber);
            if (!bNumber) out.append(QString::number(kDefaultPace));
        }
    }
    return out;
}

bool ToInteger(const QString& strText, qint64* pllValue) {
    bool bOk = false;
    *pllValue = strText.toLongLong(&bOk, 0);
    return bOk && *pllValue >= 0;
}

bool UnitFromOptions(const QCommandLineParser& parser, QJsonObject* pUnit, QString* pstrError) {
    for (const auto& option : s_aUnitOptions) {
        const QString strOption = QString::fromLatin1(option.m_pszOption);
        const QString strKey = QString::fromLatin1(option.m_pszKey);
        if (!parser.isSet(strOption)) continue;
        if (!option.m_pszValue) {
            // Switches store true, except --no-wifi, which stores wifiModule as false.
            pUnit->insert(strKey, strKey != QLatin1String("wifiModule"));
        } else if (strKey == QLatin1String("faults") || strKey == QLatin1String("loaderFaults")) {
            // Repeatable options keep every value given, in order, as an array.
            pUnit->insert(strKey, QJsonArray::fromStringList(parser.values(strOption)));
        } else if (IsIntegerKey(strKey)) {
            qint64 llValue = 0;
            if (!ToInteger(parser.value(strOption), &llValue)) {
                *pstrError = QStringLiteral("--%1 needs a number").arg(strOption);
                return false;
            }
            pUnit->insert(strKey, llValue);
        } else {
            pUnit->insert(strKey, parser.value(strOption));
        }
    }
    return true;
}

bool ReadScenario(const QString& strPath, QJsonObject* pScenario, QString* pstrError) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *pstrError = QStringLiteral("cannot read %1").arg(strPath);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // The file must be a JSON object whose "units" is an array; the parse error text is added to
    // the message.
    if (!doc.isObject() || !doc.object().value("units").isArray()) {
        *pstrError = QStringLiteral("%1: expected an object with a \"units\" array (%2)")
                         .arg(strPath, error.errorString());
        return false;
    }
    *pScenario = doc.object();
    return true;
}

// The command line sets what every Unit starts from; the file's keys win, faults add up.
QJsonObject Merge(const QJsonObject& defaults, const QJsonObject& unit) {
    QJsonObject merged = defaults;
    for (auto it = unit.begin(); it != unit.end(); ++it)
        merged.insert(it.key(), it.value());
    // Fault lists are joined, defaults first: ["mute"] and ["short"] give ["mute", "short"]. Other
    // keys, loaderFaults included, are simply replaced by the file's value.
    if (defaults.contains("faults") && unit.contains("faults")) {
        QJsonArray faults = defaults.value("faults").toArray();
        for (const auto& fault : unit.value("faults").toArray())
            faults.append(fault);
        merged.insert("faults", faults);
    }
    return merged;
}
} // namespace

QString DefaultUsbDir() {
    // Tried in order: the environment variable, then the runtime directory, then a per-user
    // directory under the temp path.
    const QString strEnv = qEnvironmentVariable("PQ47_VIRTUAL_USB_DIR");
    if (!strEnv.isEmpty()) return strEnv;
    const QString strRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!strRuntime.isEmpty()) return strRuntime + QStringLiteral("/pq47/usb");
    return QStringLiteral("%1/pq47-%2/usb").arg(QDir::tempPath()).arg(getuid());
}

bool ParseCommandLine(const QStringList& args, SQ47SimConfig* pConfig, bool* pbHelp,
                      QString* pstrError) {
    QCommandLineParser parser;
    // Lets -usb mean the same as --usb.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({"help", "show this help"});
    parser.addOption({"scenario", "JSON scenario file", "FILE"});
    parser.addOption({"seed", "seed of the generated contents", "N"});
    parser.addOption({"state-out", "state file", "FILE"});
    parser.addOption({"usb-dir", "virtual bridge directory", "DIR"});
    for (const auto& option : s_aUnitOptions) {
        if (option.m_pszValue)
            parser.addOption({option.m_pszOption, option.m_pszHelp, option.m_pszValue});
        else
            parser.addOption({option.m_pszOption, option.m_pszHelp});
    }
    *pbHelp = false;
    if (!parser.parse(NormalisePace(args))) {
        *pstrError = parser.errorText();
        return false;
    }
    if (parser.isSet("help")) {
        *pbHelp = true;
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *pstrError = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]);
        return false;
    }
    pConfig->m_strStateOut = parser.value("state-out");
    pConfig->m_strUsbDir = parser.isSet("usb-dir") ? parser.value("usb-dir") : DefaultUsbDir();
    QJsonObject defaults;
    if (!UnitFromOptions(parser, &defaults, pstrError)) return false;
    // The seed is 1 unless --seed is given; an explicit --seed also overrides any seed in the
    // scenario file.
    qint64 llSeed = 1;
    if (parser.isSet("seed") && !ToInteger(parser.value("seed"), &llSeed)) {
        *pstrError = QStringLiteral("--seed needs a number");
        return false;
    }
    if (!parser.isSet("scenario")) {
        defaults.insert("seed", llSeed);
        pConfig->m_units.append(defaults);
        return true;
    }
    QJsonObject scenario;
    if (!ReadScenario(parser.value("scenario"), &scenario, pstrError)) return false;
    if (!parser.isSet("seed") && scenario.contains("seed"))
        llSeed = scenario.value("seed").toInteger();
    const QJsonArray units = scenario.value("units").toArray();
    for (int i = 0; i < units.size(); ++i) {
        QJsonObject unit = Merge(defaults, units[i].toObject());
        // With seed 1, three Units that set no seed get 1, 2 and 3; a seed a Unit sets itself is
        // kept.
        if (!unit.contains("seed")) unit.insert("seed", llSeed + i); // alike Units still differ
        pConfig->m_units.append(unit);
    }
    // An empty "units" array is an error, so a successful parse always yields at least one Unit.
    if (pConfig->m_units.isEmpty()) {
        *pstrError = QStringLiteral("the scenario has no Units");
        return false;
    }
    return true;
}

QString HelpText() {
    QString strText = QStringLiteral(
        "Usage: pq47-unitsim [options]\n"
        "Simulates one or more Units on pseudo-terminals (virtual USB bridges) and/or HTTP.\n\n"
        "General options:\n"
        "  --help                 this text\n"
        "  --scenario FILE        JSON scenario; may describe several Units (see README.md)\n"
        "  --seed N               seed of the generated users, protocols and results (default 1)\n"
        "  --state-out FILE       where the state JSON goes on SIGUSR1 and on exit\n"
        "  --usb-dir DIR          virtual bridge directory (default $PQ47_VIRTUAL_USB_DIR,\n"
        "                         else $XDG_RUNTIME_DIR/pq47/usb, else /tmp/pq47-$UID/usb)\n\n"
        "Unit options (describe the only Unit, or every scenario Unit's defaults):\n");
    for (const auto& option : s_aUnitOptions) {
        const QString strLeft = QStringLiteral("--%1%2").arg(
            QLatin1String(option.m_pszOption),
            option.m_pszValue ? QStringLiteral(" ") + QLatin1String(option.m_pszValue) : QString());
        // A width of -22 pads the option name on the right, so the help texts line up in one
        // column.
        strText +=
            QStringLiteral("  %1 %2\n").arg(strLeft, -22).arg(QLatin1String(option.m_pszHelp));
    }
    strText += QStringLiteral(
        "\nFAULTS: KIND[=VALUE][@TYPE][*COUNT]; @TYPE limits a fault to one command (0x0401),\n"
        "*COUNT to its first COUNT uses.\n"
        "  noise[=N]              N bytes of line noise before the reply (default 4)\n"
        "  short                  the reply one byte short\n"
        "  dsum                   a wrong DSUM in the reply\n"
        "  delay[=MS]             the reply MS milliseconds late (default 3000)\n"
        "  error[=N]              refuse with TYPE 0xFF00 + N, reply of the expected length\n"
        "  mute                   no reply, the command is not carried out\n"
        "  silent-after=N         answer N good frames, then nothing more (unplugged)\n"
        "  silent-on=TYPE[:K]     nothing more from the K-th frame of TYPE on (default K 1)\n"
        "  cut[=N]                screen stream cut to N bytes (default half)\n"
        "  http500                HTTP status 500 with an empty body\n\n"
        "Output: one line per Unit \"READY <serial6> usb=<pty|-> http=<addr:port|-> "
        "bridge=<name>\",\nthen \"ALL READY\"; \"STATE <n>\" after each state write.\n"
        "Signals: SIGUSR1 writes the state; SIGTERM, SIGINT or end of stdin write it and exit.\n");
    return strText;
}

} // namespace Q47Sim
