/*
 * Runs the logger against a journal library that records what it is given. The first test uses the
 * global logger and the errors reported through it; the others create loggers of their own, with
 * the library's folder set in a scratch registry. Whether a logger found its library shows in
 * g_traceSettings, which it then points away from the fixture's settings.
 */
#include "diagnostics/logger.h"

#include "diagnostics/error_report.h"
#include "support/recording_log.h"
#include "support/station.h"

#include <gmock/gmock.h>

using namespace testing;
using Simulator::CLogEntry;

namespace {

using CLogger = CLoggerT<DLog_CCriticalSection>;

TEST(GlobalLogger, TakesItsSettingsFromTheJournalAndWritesErrorsThere)
{
    Simulator::CJournal* journal = FindJournal();
    ASSERT_NE(journal, nullptr);
    journal->Take();

    SetGsmRfComError(GSMRF_E_NULL_ARGUMENT);
    EXPECT_THAT(journal->Take(), IsEmpty());

    // Level 1 admits errors only, yet the named message below still arrives: WriteNamed leaves the
    // question of the level to its caller.
    journal->Settings() = {1, 0x20};
    SetGsmRfComError(GSMRF_E_NULL_ARGUMENT);
    GlobalLog().WriteNamed(ELogLevel::Message, "name", 7, CDLogTextRecord("A"));
    // Switched off before the expectations, because the global logger outlives this test.
    journal->Settings() = {-1, 0};

    // The code 0x84060003 with its low byte first, then a text item of 0x27 = 39 characters, which
    // the loop appends.
    auto error = Hex("03 03 00 06 84 01 27 00 00 00");
    for (const char letter : std::string("GSM RF: A required argument is missing."))
        error.push_back(letter);
    EXPECT_THAT(journal->Take(),
                ElementsAre(CLogEntry{1, "", -1, error}, CLogEntry{2, "name", 7, Hex("01 01 00 00 00 41")}));
}

class LoggerStartUp : public Test {
protected:
    void SetFolder(const CScratchRegistry::CValue& value)
    {
        m_registry.Set("Diagnostic Log", "DiagnosticLogFilesPath", value);
    }

    bool HasTakenOver() const { return g_traceSettings != &m_before; }

    bool FindsALibrary()
    {
        // Has to be set anew each time: a logger that had a library leaves g_traceSettings at
        // kLogOff, which HasTakenOver() would mistake for a new success.
        g_traceSettings = &m_before;
        const CLogger logger;
        return HasTakenOver();
    }

    CScratchRegistry m_registry;
    CScopedTraceSettings m_before{-1};
};

TEST_F(LoggerStartUp, LoadsByBareNameWhenNoFolderIsSet)
{
    EXPECT_TRUE(FindsALibrary());
    SetFolder(CScratchRegistry::Text(""));
    EXPECT_TRUE(FindsALibrary());
}

TEST_F(LoggerStartUp, CountsAnUnusableFolderAsAMissingLibrary)
{
    // A backslash at the end of the folder does no harm.
    SetFolder(CScratchRegistry::Text(BinFolder() + '\\'));
    EXPECT_TRUE(FindsALibrary());
    SetFolder(CScratchRegistry::Text(R"(C:\nowhere)"));
    EXPECT_FALSE(FindsALibrary());

    for (const auto& value : UnusableFolderValues(BinFolder())) {
        SetFolder(value);
        EXPECT_FALSE(FindsALibrary()) << "type " << value.type << ", " << value.bytes.size() << " bytes";
    }
}

TEST_F(LoggerStartUp, FreesALibraryThatHasNoSettings)
{
    const std::string folder = VariantFolder("journal_no_settings");
    SetFolder(CScratchRegistry::Text(folder));
    CLogger logger;
    // The library has been let go by now, so both writes must return without reaching it.
    logger.Write(ELogLevel::Error, CDLogTextRecord("lost"));
    logger.WriteNamed(ELogLevel::Error, "name", 1, CDLogTextRecord("lost"));

    EXPECT_FALSE(HasTakenOver());
    EXPECT_EQ(FindJournal(folder), nullptr);
}

TEST_F(LoggerStartUp, DoesWithoutTheNamedWriterAndLetsGoAtTheEnd)
{
    const std::string folder = VariantFolder("journal_no_named_writer");
    SetFolder(CScratchRegistry::Text(folder));
    {
        CLogger logger;
        // Lost rather than passed to the plain writer: the journal receives only the entry written
        // after it.
        logger.WriteNamed(ELogLevel::Error, "name", 1, CDLogTextRecord("lost"));
        logger.Write(ELogLevel::Trace, CDLogTextRecord(""));
        ASSERT_NE(FindJournal(folder), nullptr);
        EXPECT_THAT(FindJournal(folder)->Take(), ElementsAre(CLogEntry{3, "", -1, Hex("01 00 00 00 00")}));
    }
    EXPECT_EQ(FindJournal(folder), nullptr);
    // The settings in use belonged to the library, so the pointer must leave them when the library
    // is unloaded.
    EXPECT_EQ(g_traceSettings, &kLogOff);
}

} // namespace
