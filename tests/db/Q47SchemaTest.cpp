/*
 * Checks the column-description decoder, the semicolon list helpers and the date helpers against
 * tables of inputs and expected outputs. Each looped case tags its failures with its input text.
 */
#include "db/Q47DatabaseTable.h"
#include "db/Q47DateTime.h"

#include <gtest/gtest.h>

TEST(FieldStyle, DecodesEveryPartOfAColumnDescription) {
    // One remarks string with every CFieldStyle value Decode should set from it. The column name
    // is always Count, so a "$" title becomes Count.
    struct Case {
        const char* remarks;
        const char* title;
        int align, width;
        uint16_t type, type2;
        int min, max;
        double minValue, maxValue;
        bool limited;
    };
    // Align R gives 1, C gives 2, and L or empty gives 0. Width is 75 unless the align part is
    // "*". A code after "@" sets m_wType2, and an empty one repeats m_wType. A known symbol in
    // part 4 sets m_nMax and m_bLimited, an unknown one sets neither, and parts 5 and 6 give the
    // real range.
    const Case cases[] = {
        {"$;R;N;0;MAX_ASSAY_POINTS", "Count", 1, 75, 'N', 0, 0, 10, 0, 0, true},
        {"Hidden;*", "Hidden", 0, 0, 0, 0, 0, 0, 0, 0, false},
        {"Protocol;C;T@PU;0;MAX_PROTOCOL_NAME", "Protocol", 2, 75, 'T', Q47Code('P', 'U'), 0, 12, 0,
         0, true},
        {"Site;;SU@", "Site", 0, 75, Q47Code('S', 'U'), Q47Code('S', 'U'), 0, 0, 0, 0, false},
        {"Scaler;R;F;0;0;MIN_ASSAY_SCALER;MAX_ASSAY_SCALER", "Scaler", 1, 75, 'F', 0, 0, 0, 1e-6,
         1e6, false},
        {"Odd;L;N;0;MAX_UNKNOWN_LIMIT", "Odd", 0, 75, 'N', 0, 0, 0, 0, 0, false},
        {"", "", 0, 75, 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remarks);
        const CFieldStyle s = CFieldStyle::Decode("Count", c.remarks, false, false);
        EXPECT_EQ(s.m_strTitle, c.title);
        EXPECT_EQ(s.m_nAlign, c.align);
        EXPECT_EQ(s.m_nWidth, c.width);
        EXPECT_EQ(s.m_wType, c.type);
        EXPECT_EQ(s.m_wType2, c.type2);
        EXPECT_EQ(s.m_nMin, c.min);
        EXPECT_EQ(s.m_nMax, c.max);
        EXPECT_DOUBLE_EQ(s.m_dMinValue, c.minValue);
        EXPECT_DOUBLE_EQ(s.m_dMaxValue, c.maxValue);
        EXPECT_EQ(s.m_bLimited, c.limited);
    }
}

TEST(FieldStyle, InspectionDecoratesTitlesAndShowsHiddenColumns) {
    EXPECT_EQ(CFieldStyle::Decode("ID", "User ID;;T", true, true).m_strTitle,
              "=User ID [ID] ('T')");
    // Under inspection a "*" column keeps width 75, and its title shows the column name marked "*"
    // with an empty code.
    const CFieldStyle hidden = CFieldStyle::Decode("UID", "$;*", false, true);
    EXPECT_EQ(hidden.m_strTitle, "*UID ('')");
    EXPECT_EQ(hidden.m_nWidth, 75);
}

TEST(Lists, ReadCutsOrFillsAndCountsWhatWasPresent) {
    int present = -1;
    // The count sets the list length: missing entries become 0, extra ones are dropped and spaces
    // are ignored. present reports how many were read (3 here, 0 for empty text).
    EXPECT_EQ(Q47ReadIntList("1; 2 ;3", 5, &present), (QList<int>{1, 2, 3, 0, 0}));
    EXPECT_EQ(present, 3);
    EXPECT_EQ(Q47ReadIntList("", 2, &present), (QList<int>{0, 0}));
    EXPECT_EQ(present, 0);
    EXPECT_EQ(Q47ReadIntList("4;5;6", 2), (QList<int>{4, 5}));
    EXPECT_EQ(Q47ReadRealList("0.5;1e3"), (QList<double>{0.5, 1000}));
    EXPECT_EQ(Q47WriteIntList({10, -2, 0}), "10;-2;0");
    EXPECT_EQ(Q47WriteRealList({1.0, 2.345}, 2), "1.00;2.35");
}

TEST(DateTime, FormatsStoredTextsInEveryFormat) {
    struct Case {
        const char* stored;
        int parts, time, date;
        const char* shown;
    };
    // Stored text is two digits each of year, month, day, hour and minute, so 2504051405 is 5
    // April 2025 14:05. Text that is too short or has a non-digit comes back unchanged.
    const Case cases[] = {
        {"2504051405", DT_DATETIME, TF_24H, DF_DMY, "5/04/2025 14:05"},
        {"2504051405", DT_DATETIME, TF_24H, DF_MDY, "4/5/2025 14:05"},
        {"2504051405", DT_DATETIME, TF_24H, DF_YMD, "2025/04/05 14:05"},
        {"2504050030", DT_TIME, TF_AMPM, DF_YMD, "12:30 AM"},
        {"2504051205", DT_TIME, TF_AMPM, DF_YMD, "12:05 PM"},
        {"2504051300", DT_TIME, TF_AMPM, DF_YMD, "1:00 PM"},
        {"2504051300", DT_DATE, TF_AMPM, DF_DMY, "5/04/2025"},
        {"25040513", DT_DATETIME, TF_24H, DF_DMY, "25040513"},
        {"25O4051300", DT_DATETIME, TF_24H, DF_DMY, "25O4051300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Q47FormatDateTime(c.stored, c.parts, c.time, c.date), c.shown) << c.stored;
    // With a null last argument a valid date shows as "*", while invalid text is still returned as
    // it was.
    EXPECT_EQ(Q47FormatDateTime("2504051405", DT_DATE, nullptr), "*");
    EXPECT_EQ(Q47FormatDateTime("not a date", DT_DATE, nullptr), "not a date");
}

TEST(DateTime, ParsesTypedDatesOnlyWhenTheyAreRealDates) {
    struct Case {
        const char* typed;
        int format;
        const char* stored;
    };
    // A two-digit year 25 reads as 2025, and the time is stored as 0000. A non-existent day,
    // missing year, year 1999 or 2100, trailing letter, sign or five-digit year comes back exactly
    // as typed.
    const Case cases[] = {
        {"5/4/25", DF_DMY, "2504050000"},       {"4/5/2025", DF_MDY, "2504050000"},
        {"2025/04/05", DF_YMD, "2504050000"},   {"29/02/2024", DF_DMY, "2402290000"},
        {"31/02/2025", DF_DMY, "31/02/2025"},   {"5/4", DF_DMY, "5/4"},
        {"5/4/1999", DF_DMY, "5/4/1999"},       {"5/4/2100", DF_DMY, "5/4/2100"},
        {"5/4/25x", DF_DMY, "5/4/25x"},         {"5/-4/25", DF_DMY, "5/-4/25"},
        {"05/04/00025", DF_DMY, "05/04/00025"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Q47ParseDisplayDate(c.typed, c.format), c.stored) << c.typed;
}
