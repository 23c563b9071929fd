// Cells by type code: display text, colours, editability, choices.
#include "pages/core/PageCore.h"
#include "pages/core/PageText.h"

#include "db/BandColour.h"
#include "db/Q47DateTime.h"

#include <algorithm>
#include <string>

// Returns the shared fixed list for a type code, which is empty when the code has none.
QStringList PageCore::FixedChoices(uint16_t code) {
    return PageFixedChoices(code);
}

int PageCore::DateFormat() const {
    return m_db.ReadSetting(QStringLiteral("DateFormat"));
}

int PageCore::TimeFormat() const {
    return m_db.ReadSetting(QStringLiteral("TimeFormat"));
}

// Walks all TBL_COUNT tables and returns the first whose reference code matches. Code 0 gives null
// before the search.
const CQ47DatabaseTable* PageCore::ReferencedTable(uint16_t code) const {
    if (code == 0) return nullptr;
    for (int i = 0; i < TBL_COUNT; ++i)
        if (m_db.Table(static_cast<Q47Table>(i)).m_wReferenceCode == code)
            return &m_db.Table(static_cast<Q47Table>(i));
    return nullptr;
}

// A record or field out of range shows as "*". Codes shown as stored return the raw value. Each
// other code formats the stored number n: 'P' with 35 gives "35%" and with 0 gives "None".
QString PageCore::GetDisplayText(int record, int field) const {
    const CQ47DatabaseTable& table = Table();
    if (record < 0 || record >= table.GetRecordCount() || field < 0 ||
        field >= table.GetFieldCount())
        return QStringLiteral("*");
    const uint16_t code = table.GetStyle(field).m_wType;
    const QString value = table.GetRecord(record).GetValue(field);
    if (PageDisplayIsStored(code)) return value;
    const int n = W32ToInt(value);
    switch (code) {
    case 'P':
        return n == 0 ? QStringLiteral("None") : QString::asprintf("%d%%", n);
    case 'D':
        return Q47FormatDateTime(value, DT_DATETIME, &m_db);
    case Q47Code('P', 'F'):
        return n == 0 ? QStringLiteral("Disabled") : value;
    case 'B':
        // Only 0 and 1 become "No"/"Yes". An empty value or any other number is shown raw.
        return value.isEmpty() || (n != 0 && n != 1) ? value : PageFixedChoices(code)[n];
    case Q47Code('C', 'T'):
        return n == 0 ? QStringLiteral("USB") : n == 1 ? QStringLiteral("Wi-Fi via Router") : value;
    case Q47Code('C', 'A'):
        // Only the text before the first ';' is shown, so "A;B" gives "A".
        return value.section(';', 0, 0);
    case Q47Code('U', 'P'):
        // Any nonzero number shows as a fixed mask and zero as empty text, so the stored value
        // never appears.
        return n != 0 ? QStringLiteral("********") : QString();
    case Q47Code('U', 'U'):
    case Q47Code('L', 'U'):
    case Q47Code('P', 'U'):
    case Q47Code('S', 'U'):
    case Q47Code('A', 'U'): {
        const CQ47DatabaseTable* target = ReferencedTable(code);
        const bool star = code == Q47Code('S', 'U') || code == Q47Code('A', 'U');
        // The referenced table turns n into its text. The 'S','U' and 'A','U' codes pass "*" to
        // ReferenceText and the others pass an empty string. With no matching table the raw value
        // is shown.
        return target ? target->ReferenceText(n, star ? QStringLiteral("*") : QString()) : value;
    }
    default: {
        const QStringList& choices = PageFixedChoices(code);
        // Only codes with a fixed list get here, because codes without one returned at the stored
        // check. For example, 2 under 'W','P' gives "High", and an n out of range shows raw.
        return n >= 0 && n < choices.size() ? choices[n] : value;
    }
    }
}

bool PageCore::IsRecordLocked(int record) const {
    const CQ47DatabaseTable& table = Table();
    // A table with no lock field (m_nLockedField < 0) locks nothing. Otherwise a nonzero number in
    // that field locks the whole record.
    return table.m_nLockedField >= 0 && table.GetNumber(record, table.m_nLockedField) != 0;
}

bool PageCore::IsCellEditable(int record, int field) const {
    const CQ47DatabaseTable& table = Table();
    if (record < 0 || record >= table.GetRecordCount() || IsRecordLocked(record)) return false;
    // A negative field counts as editable once the record exists and is unlocked. For any other
    // field, its m_bLimited flag alone decides.
    return field < 0 || table.GetStyle(field).m_bLimited;
}

namespace {
// The share passed to BandTintRgb for the Band cell's background.
constexpr double kBandTintShare = 0.35;
constexpr PageRgb kBandText = 0xFF202020;

// The colour of the band a Results record reached, as its protocol names it (0: none).
PageRgb ResultBandRgb(const CQ47Database& db, const CQ47DatabaseTable& results, int record) {
    // The trimmed band is looked up in the colour lists of the protocol whose Name equals the
    // record's Protocol. ResultBands is searched before PercentBands, and the first hit wins. An
    // empty band or an unknown protocol gives 0.
    const QString band = results.GetValue(record, QStringLiteral("Band")).trimmed();
    if (band.isEmpty()) return 0;
    const CQ47DatabaseTable& protocols = db.Table(TBL_PROTOCOLS);
    const int protocol = protocols.FindRecord(QStringLiteral("Name"),
                                              results.GetValue(record, QStringLiteral("Protocol")));
    if (protocol < 0) return 0;
    for (const char* list : {"ResultBands", "PercentBands"}) {
        const QHash<QString, QString> colours =
            BandColourNames(protocols.GetValue(protocol, QLatin1String(list)));
        const auto found = colours.constFind(band);
        if (found != colours.constEnd()) return BandColourRgb(*found);
    }
    return 0;
}
} // namespace

// Changed records get the changed text colour first; otherwise the editable or locked colour
// applies. A record outside the table gets the locked colour because IsCellEditable refuses it.
// The background goes inactive when the active field's text starts with '0', as in "0".
void PageCore::GetCellColours(int record, int field, PageRgb& text, PageRgb& background) const {
    const CQ47DatabaseTable& table = Table();
    const bool exists = record >= 0 && record < table.GetRecordCount();
    if (exists && table.GetRecord(record).m_bChanged)
        text = kPageTextChanged;
    else
        text = IsCellEditable(record, field) ? kPageTextNormal : kPageTextLocked;
    background = kPageBackNormal;
    if (exists && table.m_nActiveField >= 0 &&
        table.GetRecord(record).GetUtf8(table.m_nActiveField).starts_with('0'))
        background = kPageBackInactive;
    // A result's band in its colour, so a Fail stands out while scrolling; the grey of a locked
    // cell would fade on the tint, so its text turns dark.
    if (exists && m_page.m_table == TBL_RESULTS &&
        field == table.GetFieldIndex(QStringLiteral("Band"))) {
        const PageRgb band = ResultBandRgb(m_db, table, record);
        if (band == 0) return;
        background = BandTintRgb(band, kBandTintShare);
        if (text == kPageTextLocked) text = kBandText;
    }
}

namespace {
// Distinct texts (natural comparison without regard to case) kept in ascending order.
class DistinctTexts {
public:
    // False when the text was there already.
    bool Add(std::string_view text) {
        // A binary search in case-insensitive natural order keeps m_texts sorted. A text that
        // compares equal to one already there is dropped, so after "abc" then "ABC" only "abc"
        // stays.
        auto less = [](const std::string& a, std::string_view b) {
            return PageNaturalCompare(a, b, true) < 0;
        };
        const auto at = std::lower_bound(m_texts.begin(), m_texts.end(), text, less);
        if (at != m_texts.end() && PageNaturalCompare(*at, text, true) == 0) return false;
        m_texts.insert(at, std::string(text));
        return true;
    }
    int Size() const { return static_cast<int>(m_texts.size()); }
    QStringList Texts() const {
        QStringList texts;
        for (const std::string& text : m_texts)
            texts << QString::fromStdString(text);
        return texts;
    }

private:
    std::vector<std::string> m_texts;
};
} // namespace

// A fixed list is returned whole, ignoring limit, and other non-text classes return nothing.
// Otherwise the distinct non-empty texts are gathered as shown, e.g. "35%" rather than the stored
// number. The loop stops only once the count passes limit, so limit 100 can return 101 texts. A
// limit of 0 or less reads every record.
QStringList PageCore::GetColumnChoices(int field, int limit) const {
    const CQ47DatabaseTable& table = Table();
    if (field < 0 || field >= table.GetFieldCount()) return {};
    const uint16_t code = table.GetStyle(field).m_wType;
    const QStringList& fixed = PageFixedChoices(code);
    if (!fixed.isEmpty()) return fixed;
    if (CPageFilter::DataClass(code) != PFT_TEXT) return {};
    DistinctTexts texts;
    const bool stored = PageDisplayIsStored(code);
    for (int r = 0; r < table.GetRecordCount(); ++r) {
        std::string display;
        std::string_view text = table.GetRecord(r).GetUtf8(field);
        if (!stored) {
            display = GetDisplayText(r, field).toStdString();
            text = display;
        }
        if (text.empty() || !texts.Add(text)) continue;
        if (limit > 0 && texts.Size() > limit) break;
    }
    return texts.Texts();
}

// Unlike GetColumnChoices, this always gathers the stored text of every record, with no fixed
// list, type check or limit.
QStringList PageCore::ExistingValues(int field) const {
    const CQ47DatabaseTable& table = Table();
    if (field < 0 || field >= table.GetFieldCount()) return {};
    DistinctTexts texts;
    for (int r = 0; r < table.GetRecordCount(); ++r) {
        const std::string_view text = table.GetRecord(r).GetUtf8(field);
        if (!text.empty()) texts.Add(text);
    }
    return texts.Texts();
}

// With withNone, "(none)" with value "0" comes first and shifts every later index by one.
// m_nSelected takes the size of m_texts before the match is appended, so it indexes that match;
// uid 0 selects nothing. Each text is the name field, plus " (description)" when a Description
// field exists.
PageChoices PageCore::ReferenceChoices(uint16_t code, bool withNone, int uid) const {
    PageChoices choices;
    if (withNone) {
        choices.m_texts << QStringLiteral("(none)");
        choices.m_values << QStringLiteral("0");
    }
    const CQ47DatabaseTable* target = ReferencedTable(code);
    if (!target) return choices;
    const int description = target->GetFieldIndex(QStringLiteral("Description"));
    const int uidField = target->GetFieldIndex(QStringLiteral("UID"));
    for (int r = 0; r < target->GetRecordCount(); ++r) {
        QString text = target->GetValue(r, target->m_nNameField);
        if (description >= 0) text += QStringLiteral(" (%1)").arg(target->GetValue(r, description));
        const int recordUid = target->GetNumber(r, uidField);
        if (recordUid == uid && uid != 0)
            choices.m_nSelected = static_cast<int>(choices.m_texts.size());
        choices.m_texts << text;
        choices.m_values << QString::number(recordUid);
    }
    return choices;
}

bool PageCore::SetCellValue(int record, int field, const QString& value) {
    CQ47DatabaseTable& table = Table();
    if (!table.SetValue(record, field, value)) return false;
    // Choosing the kinetic protocol type makes the protocol kinetic.
    if (table.GetStyle(field).m_wType == Q47Code('P', 'T') && W32ToInt(value) == 4) {
        const int kinetic = table.GetFieldIndex(QStringLiteral("Kinetic"));
        if (kinetic >= 0) table.SetValue(record, kinetic, QStringLiteral("1"));
    }
    return true;
}
