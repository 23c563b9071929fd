// The filtered and sorted list of record indexes: one pass over the records for the conditions,
// then one sort whose order is that of inserting each record in table order before the records
// whose keys equal its own (so equal keys come out in reverse table order).
#include "pages/core/PageCore.h"
#include "pages/core/PageText.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {
// The conditions of one column, ready to test many records.
struct Group {
    int m_nField = -1;
    bool m_bAllDates = true; // every condition sees the stored value (a cheap test)
    bool m_bStored = false;  // the display text is the stored value
    bool m_bNegated = false;
    std::vector<PageConditionMatcher> m_matchers;
    std::vector<bool> m_dates; // per condition: tested against the stored value
};

struct SortKey {
    int m_nField;
    bool m_bStored; // the key is the stored value (dates, and codes shown as stored)
    bool m_bDescending;
};
} // namespace

namespace {
// Cell text of a record as a condition or a sort key sees it; `scratch` holds formatted texts.
class CellReader {
public:
    explicit CellReader(const PageCore& page) : m_page(page), m_table(page.Table()) {}
    std::string_view Text(int record, int field, bool stored, std::string& scratch) const {
        if (stored) return m_table.GetRecord(record).GetUtf8(field);
        scratch = m_page.GetDisplayText(record, field).toStdString();
        return scratch;
    }

private:
    const PageCore& m_page;
    const CQ47DatabaseTable& m_table;
};

// Whether record k passes a column: Date conditions test the stored value, the others the
// display text, both lower-cased; the first condition that holds ends the test.
class GroupTester {
public:
    explicit GroupTester(const CellReader& reader) : m_reader(reader) {}
    bool Passes(const Group& group, int k) {
        bool haveStored = false, haveShown = false;
        std::string_view stored, shown;
        bool holds = false;
        for (size_t i = 0; i < group.m_matchers.size() && !holds; ++i) {
            const bool useStored = group.m_dates[i] || group.m_bStored;
            if (useStored && !haveStored) {
                stored =
                    PageLowerUtf8(m_reader.Text(k, group.m_nField, true, m_scratch), m_storedLow);
                haveStored = true;
            } else if (!useStored && !haveShown) {
                shown =
                    PageLowerUtf8(m_reader.Text(k, group.m_nField, false, m_display), m_shownLow);
                haveShown = true;
            }
            holds = group.m_matchers[i].Holds(useStored ? stored : shown);
        }
        return holds != group.m_bNegated;
    }

private:
    const CellReader& m_reader;
    std::string m_scratch, m_display, m_storedLow, m_shownLow;
};
// Ranks of key k of every record (views laid out record by record, `width` keys each).
void RankKey(const std::vector<std::string_view>& views, size_t k, size_t width, size_t n,
             bool descending, std::vector<uint32_t>& ranks) {
    std::unordered_map<std::string_view, uint32_t> ids;
    std::vector<std::string_view> distinct;
    std::vector<uint32_t> id(n);
    for (size_t i = 0; i < n; ++i) {
        const auto [it, added] =
            ids.try_emplace(views[i * width + k], static_cast<uint32_t>(distinct.size()));
        if (added) distinct.push_back(views[i * width + k]);
        id[i] = it->second;
    }
    std::vector<uint32_t> order(distinct.size());
    for (size_t j = 0; j < order.size(); ++j)
        order[j] = static_cast<uint32_t>(j);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return PageNaturalCompare(distinct[a], distinct[b], true) < 0;
    });
    std::vector<uint32_t> rankOf(distinct.size());
    uint32_t rank = 0;
    for (size_t j = 0; j < order.size(); ++j) {
        if (j > 0 && PageNaturalCompare(distinct[order[j - 1]], distinct[order[j]], true) != 0)
            ++rank;
        rankOf[order[j]] = rank;
    }
    for (size_t i = 0; i < n; ++i)
        ranks[i * width + k] = descending ? rank - rankOf[id[i]] : rankOf[id[i]];
}
} // namespace

bool PageCore::CreateFilteredSortedRecordsList(std::vector<int>& records) const {
    records.clear();
    const CQ47DatabaseTable& table = Table();
    // 1. Conditions, with the values a "?" leaves open asked for.
    std::vector<Group> groups;
    bool complete = true;
    for (const CPageFilterColumn& column : m_filter.m_columns) {
        if (column.m_strFiltering.isEmpty() || !complete) continue;
        if (column.m_nField < 0 || column.m_nField >= table.GetFieldCount()) continue;
        PageFilterGroup decoded = PageDecodeFiltering(column.m_strFiltering, column.m_nField);
        if (decoded.m_conditions.isEmpty()) continue;
        const uint16_t code = table.GetStyle(column.m_nField).m_wType;
        Group group;
        group.m_nField = column.m_nField;
        group.m_bNegated = decoded.m_bNegated;
        for (CPageFilterCondition& condition : decoded.m_conditions) {
            if (condition.NeedsValue()) {
                const QStringList suggestions = GetColumnChoices(column.m_nField, 100);
                if (!m_question || !m_question(m_filter.m_strName, column.m_strTitle,
                                               decoded.m_bNegated, condition, suggestions)) {
                    complete = false;
                    break;
                }
            }
            if (condition.m_nType == PFT_DATE)
                condition.m_strMax = PageResolvePeriod(condition.m_strMin, condition.m_strMax);
            group.m_matchers.emplace_back(condition);
            group.m_dates.push_back(condition.m_nType == PFT_DATE);
            group.m_bAllDates = group.m_bAllDates && condition.m_nType == PFT_DATE;
        }
        group.m_bStored = PageDisplayIsStored(code);
        groups.push_back(std::move(group));
    }
    if (!complete) groups.clear();
    // Cheap date tests first: the outcome does not depend on the order of the columns.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.m_bAllDates && !b.m_bAllDates;
    });
    // 2. Sort keys, in column order.
    std::vector<SortKey> keys;
    for (const CPageFilterColumn& column : m_filter.m_columns) {
        const int order = PageSortOrderOf(column.m_strSorting);
        if (order == PSO_NONE || column.m_nField < 0 || column.m_nField >= table.GetFieldCount())
            continue;
        const uint16_t code = table.GetStyle(column.m_nField).m_wType;
        keys.push_back({column.m_nField,
                        CPageFilter::DataClass(code) == PFT_DATE || PageDisplayIsStored(code),
                        order == PSO_DESCENDING});
    }
    // 3. One pass over the records.
    const CellReader reader(*this);
    GroupTester tester(reader);
    records.reserve(groups.empty() ? table.GetRecordCount() : 0);
    for (int k = 0; k < table.GetRecordCount(); ++k) {
        bool included = true;
        for (const Group& group : groups)
            if (!tester.Passes(group, k)) {
                included = false;
                break;
            }
        if (included) records.push_back(k);
    }
    if (keys.empty()) return complete;
    // 4. The sort: keys read once per record, equal keys in reverse table order.
    const size_t n = records.size();
    std::vector<std::string_view> views(n * keys.size());
    std::vector<std::string> texts; // formatted keys
    std::vector<std::pair<size_t, size_t>> owned;
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].m_bStored) {
                views[i * keys.size() + k] = table.GetRecord(records[i]).GetUtf8(keys[k].m_nField);
            } else {
                owned.emplace_back(i * keys.size() + k, texts.size());
                texts.push_back(GetDisplayText(records[i], keys[k].m_nField).toStdString());
            }
        }
    for (const auto& [slot, text] : owned)
        views[slot] = texts[text];
    // Each key becomes a rank: its distinct texts sorted once, texts that compare equal sharing
    // a rank; the records then sort by ranks, equal ranks in reverse table order.
    const size_t width = keys.size();
    std::vector<uint32_t> ranks(n * width);
    for (size_t k = 0; k < width; ++k)
        RankKey(views, k, width, n, keys[k].m_bDescending, ranks);
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        for (size_t k = 0; k < width; ++k)
            if (ranks[a * width + k] != ranks[b * width + k])
                return ranks[a * width + k] < ranks[b * width + k];
        return a > b;
    });
    std::vector<int> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = records[order[i]];
    records = std::move(sorted);
    return complete;
}
