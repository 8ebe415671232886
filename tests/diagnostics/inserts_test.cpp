/*
 * Checks how a message text is filled from a list of inserts: numbered places with printf-like
 * formats, places whose insert is absent, and formats that do not suit the insert's type.
 */
#include "diagnostics/inserts.h"

#include <gtest/gtest.h>

namespace {

TEST(Inserts, FillTheirPlaces)
{
    const std::string name = "Read()";
    EXPECT_EQ(FillInserts("%2!d! in %1 (twice %1).", {name, -3}), "-3 in Read() (twice Read()).");
    // One pattern of 32 set bits, read as signed, unsigned and hexadecimal.
    EXPECT_EQ(FillInserts("%1!d! %1!u! %1!08X! %2", {0xFFFFFFFFU, 7}), "-1 4294967295 FFFFFFFF 7");
    EXPECT_EQ(FillInserts("[%1!.3d!] [%1!-4u!] [%1!+d!] [%1!#x!]", {7}), "[007] [7   ] [+7] [0x7]");
    // A filled-in text is not scanned again, so the insert "%2" comes out as it stands.
    EXPECT_EQ(FillInserts("100%% of %1, 5% (and ( more", {"%2"}), "100% of %2, 5% (and ( more");
}

TEST(Inserts, ThatWereNotGivenLeaveNoMark)
{
    EXPECT_EQ(FillInserts("A value (identifier %1!d!) has no place (sorry).", {}), "A value has no place (sorry).");
    // %1 is given, yet the second parenthesis goes as a whole, with the space before it, because
    // %2 is missing.
    EXPECT_EQ(FillInserts("Cut (%1) short (%1, %2!u! bytes).", {"x"}), "Cut (x) short.");
    EXPECT_EQ(FillInserts("Bare:%1%99!s!.", {}), "Bare:.");
}

TEST(Inserts, AreNeverReadAsAnotherType)
{
    EXPECT_EQ(FillInserts("%1!s! %1!n! %1!*d! %2!d!", {42, "text"}), "42 42 42 text");
}

} // namespace
